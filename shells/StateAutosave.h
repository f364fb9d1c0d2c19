#pragma once

#include <juce_events/juce_events.h>

#include <functional>

/** Writes the plug-in state to the settings file soon after it stops
    changing, so that a crash or a kill loses at most the last seconds.

    Once a second, on the message thread, it asks for a description of what
    is to be kept and compares it with the one last written: one that differs
    and has not changed since the previous look is written, 1 to 2 s after
    the last change and once per burst of edits, however long a drag lasts.
    An idle program writes nothing. */
class StateAutosave final : private juce::Timer
{
public:
    static constexpr int lookIntervalMs = 1000;

    /** `describe` gives what must survive (equal texts mean nothing to
        write); `store` puts the state into the settings and `write` writes
        them to disk (the framework writes through a temporary file). */
    StateAutosave (std::function<juce::String()> describe, std::function<void()> store, std::function<void()> write);
    ~StateAutosave() override;

    /** One look, as the timer takes it; true when it wrote the settings. */
    bool look();

private:
    void timerCallback() override { look(); }

    std::function<juce::String()> describe;
    std::function<void()> store;
    std::function<void()> write;
    juce::String written;
    juce::String seenLastTime;
};
