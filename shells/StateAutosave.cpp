#include "shells/StateAutosave.h"

StateAutosave::StateAutosave (std::function<juce::String()> describeState,
                              std::function<void()> storeState,
                              std::function<void()> writeSettings)
    : describe (std::move (describeState)), store (std::move (storeState)), write (std::move (writeSettings))
{
    // The state the program started with is already in the settings file.
    written = describe();
    seenLastTime = written;
    startTimer (lookIntervalMs);
}

StateAutosave::~StateAutosave()
{
    stopTimer();
}

bool StateAutosave::look()
{
    auto now = describe();

    // Still changing (a drag, a run of clicks): wait until it settles.
    const bool settled = now == seenLastTime;
    seenLastTime = now;

    if (!settled || now == written)
        return false;

    store();
    write();
    written = std::move (now);
    return true;
}
