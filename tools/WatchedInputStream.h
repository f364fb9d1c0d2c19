#pragma once

#include <juce_core/juce_core.h>

#include <algorithm>
#include <memory>

namespace janglebolt::render
{

/** An input file's stream as the readers see it. It passes reads through and
    remembers whether one came back short, which is how a read past the
    file's end shows: the framework's readers fill the rest with zeros and
    report success.

    It also stands guard behind the readers. No reader needs a file's bytes
    more than a few times over (the checks read an input once, a render once
    more), nor asks again and again at the end of a file for bytes that are
    not there: one that does either is going round in circles. From then on
    the stream gives nothing, says it is at its end and stands beyond any
    position a reader can aim at, which ends every reader's loop, whether it
    waits for the end or for a position; overBudget tells the caller why the
    audio stopped. */
class WatchedInputStream final : public juce::InputStream
{
public:
    WatchedInputStream (std::unique_ptr<juce::InputStream> sourceStream, juce::int64 budgetBytes)
        : source (std::move (sourceStream)), budget (budgetBytes) {}

    /** Bytes a file of this size may give its readers: sixteen times over,
        and a little more for the smallest files. */
    static juce::int64 budgetFor (juce::int64 fileSize) { return std::max<juce::int64> (0, fileSize) * 16 + (1 << 20); }

    juce::int64 getTotalLength() override { return source->getTotalLength(); }
    bool isExhausted() override { return overBudget || source->isExhausted(); }
    bool setPosition (juce::int64 position) override { return ! overBudget && source->setPosition (position); }

    juce::int64 getPosition() override
    {
        // Chunk ends are positions plus 32-bit lengths: this is past them all.
        constexpr juce::int64 beyondAnyChunk = (juce::int64) 1 << 40;
        return overBudget ? std::max<juce::int64> (0, source->getTotalLength()) + beyondAnyChunk : source->getPosition();
    }

    int read (void* destination, int bytes) override
    {
        if (bytes <= 0)
            return 0;
        if (overBudget || bytes > budget - delivered)
            return stop();

        const int got = std::max (0, source->read (destination, bytes));
        delivered += got;
        if (got < bytes)
            cameShort = true;
        if (got == 0 && ++readsOfNothing > readsOfNothingAllowed)
            return stop();
        return got;
    }

    /** Set by a read that gave fewer bytes than asked; the caller clears it. */
    bool cameShort = false;
    /** Set once the readers have had their budget: nothing more is given. */
    bool overBudget = false;

    /** Reads that may give nothing: a read past the end is how readers find
        where a cut file stops, a few dozen times for one file. */
    static constexpr int readsOfNothingAllowed = 1 << 16;

private:
    int stop()
    {
        overBudget = true;
        cameShort = true;
        return 0;
    }

    std::unique_ptr<juce::InputStream> source;
    juce::int64 budget = 0, delivered = 0;
    int readsOfNothing = 0;
};

} // namespace janglebolt::render
