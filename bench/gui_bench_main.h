// The entry of the window benchmarks: the XML library around the toolkit's run of
// the benchmark's own wxApp (declared with wxIMPLEMENT_APP_NO_MAIN).
#pragma once
#include <wx/app.h>
#include <xercesc/util/PlatformUtils.hpp>

namespace pelarn::bench {

inline int run_gui_bench(int argc, char** argv)
{
    xercesc::XMLPlatformUtils::Initialize();
    wxEntry(argc, argv);
    xercesc::XMLPlatformUtils::Terminate();
    return 0;
}

} // namespace pelarn::bench
