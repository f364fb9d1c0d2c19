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
    more), so one that has been given them many times over is going round in
    circles. From then on the stream gives nothing and says it is at its end,
    which ends every reader's loop, and overBudget tells the caller why the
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
    juce::int64 getPosition() override { return source->getPosition(); }
    bool setPosition (juce::int64 position) override { return ! overBudget && source->setPosition (position); }

    int read (void* destination, int bytes) override
    {
        if (bytes <= 0)
            return 0;
        if (overBudget || bytes > budget - delivered)
        {
            overBudget = true;
            cameShort = true;
            return 0;
        }

        const int got = std::max (0, source->read (destination, bytes));
        delivered += got;
        if (got < bytes)
            cameShort = true;
        return got;
    }

    /** Set by a read that gave fewer bytes than asked; the caller clears it. */
    bool cameShort = false;
    /** Set once the readers have had their budget: nothing more is given. */
    bool overBudget = false;

private:
    std::unique_ptr<juce::InputStream> source;
    juce::int64 budget = 0, delivered = 0;
};

} // namespace janglebolt::render
