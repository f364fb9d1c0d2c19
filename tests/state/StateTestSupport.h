#pragma once

#include "processor/JangleboltProcessor.h"
#include "state/FactoryPresets.h"
#include "state/SavedStateReader.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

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

/** The framework's binary XML wrapping, built by hand so that tests control
    every byte: magic number, text length, text, terminating zero. */
inline juce::MemoryBlock wrapXmlText (const juce::String& text)
{
    juce::MemoryOutputStream out;
    out.writeInt (0x21324356);
    out.writeInt ((int) text.getNumBytesAsUTF8() + 1);
    out.write (text.toRawUTF8(), text.getNumBytesAsUTF8());
    out.writeByte (0);
    return out.getMemoryBlock();
}

inline juce::String stateText (const juce::ValueTree& tree)
{
    return tree.createXml()->toString (juce::XmlElement::TextFormat().singleLine());
}

inline juce::MemoryBlock wrapTree (const juce::ValueTree& tree)
{
    return wrapXmlText (stateText (tree));
}

inline juce::MemoryBlock saveState (JangleboltProcessor& p)
{
    juce::MemoryBlock block;
    p.getStateInformation (block);
    return block;
}

inline void restoreState (JangleboltProcessor& p, const juce::MemoryBlock& block)
{
    p.setStateInformation (block.getData(), (int) block.getSize());
}

/** The saved state of a processor as a tree, for crafting variants of it. */
inline juce::ValueTree savedTree (JangleboltProcessor& p)
{
    const auto block = saveState (p);
    const auto xml = juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize());
    return juce::ValueTree::fromXml (*xml);
}

inline juce::ValueTree findParam (const juce::ValueTree& tree, const juce::String& id)
{
    for (const auto& child : tree)
        if (child.hasType ("PARAM") && child["id"].toString() == id)
            return child;

    return {};
}

inline juce::ValueTree findSlot (const juce::ValueTree& tree, int index)
{
    for (const auto& child : tree)
        if (child.hasType ("AB") && (int) child["index"] == index)
            return child;

    return {};
}

/** Rewrites a version-2 tree into the version-1 format: no "autoGain" PARAM
    and 13 values per slot. */
inline void downgradeToFormatVersion1 (juce::ValueTree& tree)
{
    tree.setProperty ("formatVersion", 1, nullptr);
    tree.removeChild (findParam (tree, "autoGain"), nullptr);

    for (int index = 0; index < 2; ++index)
    {
        auto slot = findSlot (tree, index);
        slot.removeChild (slot.getNumChildren() - 1, nullptr);
    }
}

inline float normalisedValue (JangleboltProcessor& p, const juce::String& id)
{
    return p.getParameterById (id)->getValue();
}

/** A scratch folder, removed with everything in it. */
struct TemporaryFolder
{
    TemporaryFolder()
        : folder (juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("janglebolt-test", ""))
    {
        folder.createDirectory();
    }

    ~TemporaryFolder() { folder.deleteRecursively(); }

    juce::File folder;
};

/** Counts host gestures per parameter index, as a host would see them. */
struct GestureRecorder : juce::AudioProcessorListener
{
    explicit GestureRecorder (JangleboltProcessor& p) : processor (p) { processor.addListener (this); }
    ~GestureRecorder() override { processor.removeListener (this); }

    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float) override { ++changes[index]; }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details) override
    {
        if (details.nonParameterStateChanged)
            ++nonParameterChanges;
    }
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override { ++begins[index]; }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override { ++ends[index]; }

    JangleboltProcessor& processor;
    std::map<int, int> begins, ends, changes;
    int nonParameterChanges = 0;
};

} // namespace statetest
