#pragma once

#include <functional>
#include <memory>

/** Turns SIGTERM (logout, shutdown), SIGINT (Ctrl+C) and SIGHUP (the terminal
    closed) into an orderly quit on the message thread. The handler only
    writes a byte to a pipe; a watcher thread hands the request to the message
    thread. A second signal while the first is being handled ends the program
    at once, as the signal itself would. Does nothing on Windows. */
class QuitSignals
{
public:
    explicit QuitSignals (std::function<void()> onQuitRequested);
    ~QuitSignals();

    QuitSignals (const QuitSignals&) = delete;
    QuitSignals& operator= (const QuitSignals&) = delete;

private:
    struct Watcher;
    std::unique_ptr<Watcher> watcher;
};
