#pragma once

#include "InstanceFingerprint.h"
#include "processor/JangleboltProcessor.h"
#include "state/FactoryPresets.h"
#include "state/SavedStateReader.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace statetest
{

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

/** A scratch folder, removed with everything in it. Named uniquely: tests
    run in parallel processes, and two that found the same free name at the
    same moment would share one folder and delete it under each other. */
struct TemporaryFolder
{
    TemporaryFolder()
        : folder (juce::File::getSpecialLocation (juce::File::tempDirectory)
                      .getNonexistentChildFile ("janglebolt-test-" + juce::Uuid().toDashedString(), ""))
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
