// The entry of the window benchmarks: the XML library around the toolkit's run of
// the benchmark's own wxApp (declared with wxIMPLEMENT_APP_NO_MAIN).
#pragma once
#include <chrono>
#include <ctime>

#include <wx/app.h>
#include <xercesc/util/PlatformUtils.hpp>

#include "bench_median.h"

namespace pelarn::bench {

using bench_clock = std::chrono::steady_clock;

inline double bench_ms_since(bench_clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(bench_clock::now() - start).count();
}

// Processor time of the calling thread: the drawing thread's own work (the walk over
// the mesh and the renderer's vertex stage), which other loads on the machine change
// less than they change the wall time.
inline double bench_thread_ms()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

// Lets the toolkit run until nothing is pending three times in a row: paints, sizes,
// idle work.
inline void settle_gui()
{
    for (int quiet = 0; quiet < 3;) {
        const bool busy = wxTheApp->Pending() || wxTheApp->HasPendingEvents();
        wxTheApp->Yield(true);
        quiet = busy ? 0 : quiet + 1;
    }
}

inline int run_gui_bench(int argc, char** argv)
{
    xercesc::XMLPlatformUtils::Initialize();
    wxEntry(argc, argv);
    xercesc::XMLPlatformUtils::Terminate();
    return 0;
}

} // namespace pelarn::bench
