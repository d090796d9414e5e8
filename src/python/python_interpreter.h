// The embedded script interpreter. Only its run-finished notification exists so far:
// the history closes groups a script left open when a run ends.
#pragma once
#include "core/event_args.h"

namespace pelarn {

class python_interpreter {
public:
    static python_interpreter& instance();

    python_interpreter(const python_interpreter&) = delete;
    python_interpreter& operator=(const python_interpreter&) = delete;

    // Fired after every script run, also when the script raised.
    event_signal run_finished;

    // Announces the end of a script run to every listener.
    void raise_run_finished() { run_finished(event_args(this)); }

private:
    python_interpreter() = default;
};

} // namespace pelarn
