// The program's start-up as far as documents need it, once per process: the toolkit's
// base services only, as the command-line render starts, so benchmarks of documents and
// readers run without a display.
#pragma once
#include <wx/app.h>
#include <wx/init.h>
#include <wx/intl.h>

#include "app/application_startup.h"
#include "util/xml_initializer.h"

namespace pelarn::bench {

inline void start_headless_once()
{
    static const bool started = [] {
        wxApp::SetInitializerFunction(nullptr);
        static wxInitializer toolkit;
        static xml_initializer xml;
        static wxLocale locale;
        start_up(locale, startup_options());
        return true;
    }();
    (void)started;
}

} // namespace pelarn::bench
