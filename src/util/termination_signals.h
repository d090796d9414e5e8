// The signals by which a user or the session asks the program to end, and the one
// way the program catches them.
#pragma once
#include <signal.h>

namespace pelarn {

// A termination request, Ctrl-C, and the terminal or the session closing. The default
// action of each ends the process at once, in the middle of whatever it writes.
inline constexpr int termination_signals[] = {SIGTERM, SIGINT, SIGHUP};

// Installs `handler`, with `flags`, for each termination signal the process does not
// ignore. One that whoever started the program set to be ignored stays ignored, as in
// every program that catches these signals: `nohup` ignores SIGHUP so that a render
// goes on after its user logs out, and a shell starts the background jobs of a script
// with SIGINT ignored so that Ctrl-C at the terminal stops the script alone. The
// handler is not reset on entry: a second signal comes back to it.
inline void catch_termination_signals(void (*handler)(int), int flags)
{
    for (const int signal_number : termination_signals) {
        struct sigaction current {};
        if (::sigaction(signal_number, nullptr, &current) == 0 && (current.sa_flags & SA_SIGINFO) == 0 &&
            current.sa_handler == SIG_IGN)
            continue;
        struct sigaction action {};
        action.sa_handler = handler;
        sigemptyset(&action.sa_mask);
        action.sa_flags = flags;
        ::sigaction(signal_number, &action, nullptr);
    }
}

// Ends the process by the signal's default action: at once outside its handler, as
// soon as the handler returns inside it (the signal is blocked while it runs).
// Async-signal-safe.
inline void end_by_default_action(int signal_number)
{
    struct sigaction default_action {};
    default_action.sa_handler = SIG_DFL;
    sigemptyset(&default_action.sa_mask);
    ::sigaction(signal_number, &default_action, nullptr);
    ::raise(signal_number);
}

} // namespace pelarn
