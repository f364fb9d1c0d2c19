#pragma once

#include "processor/JangleboltProcessor.h"

#include <array>

/** Read access to the sound-state members that have no public getter, so that
    tests can prove a rejected input left them exactly as they were. */
class JangleboltProcessorTestAccess
{
public:
    static const std::array<janglebolt::SoundSnapshot, 2>& slots (const JangleboltProcessor& p) { return p.abSlots; }
    static size_t undoSteps (const JangleboltProcessor& p) { return p.undoHistory.size(); }
    static size_t redoSteps (const JangleboltProcessor& p) { return p.redoHistory.size(); }
    static int transactionDepth (const JangleboltProcessor& p) { return p.transactionDepth; }
    static juce::String gestureParameterId (const JangleboltProcessor& p) { return p.gestureParameterId; }
};

namespace statetest
{

using Access = JangleboltProcessorTestAccess;
using janglebolt::SoundSnapshot;

/** Every piece of an instance that a rejected state or preset must leave alone. */
struct InstanceFingerprint
{
    SoundSnapshot live;
    std::array<SoundSnapshot, 2> slots;
    size_t undoSteps = 0, redoSteps = 0;
    int transactionDepth = 0;
    juce::String gestureParameterId;
    int palette = 0, previousPalette = 0, editorWidth = 0, editorHeight = 0;
    bool reducedMotion = false, mixLocked = false, outputLocked = false, listenActive = false;
    float autoGainDb = 0.0f, pendingAutoGainDb = 0.0f;
    bool autoGainRestorePending = false;
    juce::String parameterStateXml;
};

inline InstanceFingerprint fingerprint (JangleboltProcessor& p)
{
    InstanceFingerprint f;
    f.live = p.captureSnapshot();
    f.slots = Access::slots (p);
    f.undoSteps = Access::undoSteps (p);
    f.redoSteps = Access::redoSteps (p);
    f.transactionDepth = Access::transactionDepth (p);
    f.gestureParameterId = Access::gestureParameterId (p);
    f.palette = p.palette;
    f.previousPalette = p.previousPalette;
    f.editorWidth = p.editorWidth;
    f.editorHeight = p.editorHeight;
    f.reducedMotion = p.reducedMotion;
    f.mixLocked = p.mixLocked;
    f.outputLocked = p.outputLocked;
    f.listenActive = p.listenActive;
    f.autoGainDb = p.autoGainDb;
    f.pendingAutoGainDb = p.pendingAutoGainDb;
    f.autoGainRestorePending = p.autoGainRestorePending;
    f.parameterStateXml = p.getValueTreeState().copyState().toXmlString();
    return f;
}

inline bool sameSnapshot (const SoundSnapshot& a, const SoundSnapshot& b)
{
    return a.values == b.values && a.presetName == b.presetName && a.presetReference == b.presetReference
           && a.activeAB == b.activeAB;
}

inline bool operator== (const InstanceFingerprint& a, const InstanceFingerprint& b)
{
    return sameSnapshot (a.live, b.live) && sameSnapshot (a.slots[0], b.slots[0]) && sameSnapshot (a.slots[1], b.slots[1])
           && a.undoSteps == b.undoSteps && a.redoSteps == b.redoSteps && a.transactionDepth == b.transactionDepth
           && a.gestureParameterId == b.gestureParameterId && a.palette == b.palette
           && a.previousPalette == b.previousPalette && a.editorWidth == b.editorWidth
           && a.editorHeight == b.editorHeight && a.reducedMotion == b.reducedMotion && a.mixLocked == b.mixLocked
           && a.outputLocked == b.outputLocked && a.listenActive == b.listenActive && a.autoGainDb == b.autoGainDb
           && a.pendingAutoGainDb == b.pendingAutoGainDb && a.autoGainRestorePending == b.autoGainRestorePending
           && a.parameterStateXml == b.parameterStateXml;
}

/** Brings an instance into a state where nothing is at its default: edited
    sound, both slots different, history in both directions, every setting
    changed, Listen held. A rejected input must keep all of it. */
inline void makeLivedInInstance (JangleboltProcessor& p)
{
    p.setParameterValue ("contact", 0.2f);
    p.setParameterValue ("decay", 900.0f);
    p.selectABSlot (1);
    p.setParameterValue ("material", 2.0f);
    p.setParameterValue ("mix", 0.7f);
    p.undo(); // leaves a redo step
    p.palette = 4;
    p.previousPalette = 2;
    p.editorWidth = 1500;
    p.editorHeight = 1050;
    p.reducedMotion = true;
    p.mixLocked = true;
    p.outputLocked = false;
    p.listenActive = true;
    p.autoGainDb = 3.25f;
}

} // namespace statetest
