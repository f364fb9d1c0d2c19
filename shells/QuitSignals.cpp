/*
 * Carries a termination signal to the message thread in two hops: the handler writes a byte into a
 * pipe, and a watcher thread blocked on the other end reads it and posts the callback. The pipe
 * and the flag are globals because a signal handler gets no context pointer, so they serve one
 * QuitSignals at a time. Outside Linux and BSD the watcher is empty.
 */
#include "shells/QuitSignals.h"

#include <juce_events/juce_events.h>

#if JUCE_LINUX || JUCE_BSD
 #include <atomic>
 #include <csignal>
 #include <thread>
 #include <fcntl.h>
 #include <unistd.h>

namespace
{
constexpr int quitSignalNumbers[] = { SIGTERM, SIGINT, SIGHUP };
constexpr char quitByte = 'q';
constexpr char stopByte = 's';

// Shared with the signal handler, which may only touch these.
int wakePipe[2] = { -1, -1 };
std::atomic<bool> quitRequested { false };

void handleQuitSignal (int signalNumber)
{
    // Nothing clears the flag, so any later signal of the three takes this branch.
    if (quitRequested.exchange (true))
    {
        // Asked twice: end now, as the signal would have without us.
        std::signal (signalNumber, SIG_DFL);
        // The signal is blocked while its handler runs, so this one takes effect once the handler
        // returns.
        std::raise (signalNumber);
        return;
    }

    // write can change errno under the code that was interrupted.
    const auto savedErrno = errno;
    [[maybe_unused]] const auto written = ::write (wakePipe[1], &quitByte, 1);
    errno = savedErrno;
}
} // namespace

struct QuitSignals::Watcher
{
    explicit Watcher (std::function<void()> onQuit)
    {
        if (::pipe (wakePipe) != 0)
            return;

        for (auto fd : wakePipe)
            ::fcntl (fd, F_SETFD, FD_CLOEXEC);

        thread = std::thread (
            [onQuit = std::move (onQuit)]
            {
                for (;;)
                {
                    char byte = 0;
                    const auto count = ::read (wakePipe[0], &byte, 1);
                    if (count < 0 && errno == EINTR)
                        continue;
                    if (count != 1 || byte == stopByte)
                        return;
                    juce::MessageManager::callAsync (onQuit);
                }
            });

        // Installed after the pipe is open, so the handler has a valid descriptor to write to.
        struct sigaction action {};
        action.sa_handler = handleQuitSignal;
        sigemptyset (&action.sa_mask);
        action.sa_flags = SA_RESTART;
        for (auto signalNumber : quitSignalNumbers)
            ::sigaction (signalNumber, &action, nullptr);
    }

    ~Watcher()
    {
        // From here on the program is ending anyway: a signal ends it at once.
        for (auto signalNumber : quitSignalNumbers)
            std::signal (signalNumber, SIG_DFL);

        if (thread.joinable())
        {
            // Wakes the thread from its blocking read; otherwise join would keep waiting.
            [[maybe_unused]] const auto written = ::write (wakePipe[1], &stopByte, 1);
            thread.join();
        }

        for (auto& fd : wakePipe)
        {
            if (fd >= 0)
                ::close (fd);
            fd = -1;
        }
    }

    std::thread thread;
};

#else

struct QuitSignals::Watcher
{
    explicit Watcher (std::function<void()>) {}
};

#endif

QuitSignals::QuitSignals (std::function<void()> onQuitRequested)
    : watcher (std::make_unique<Watcher> (std::move (onQuitRequested)))
{
}

QuitSignals::~QuitSignals() = default;
