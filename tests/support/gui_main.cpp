// Entry of the window test programs: a real wx application under Xvfb, the tests
// run from inside it once the toolkit is up.
#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/image.h>
#include <wx/log.h>
#include <xercesc/util/PlatformUtils.hpp>

#include "materials/image_handlers.h"

// Under LeakSanitizer: Python does not free everything it allocated when it is
// finalised, pybind11 keeps the records of the classes and functions registered in
// modules that outlive that point, and the toolkit's libraries (fontconfig, D-Bus,
// GLib) keep caches for the process. None is the program's to free; every other leak
// is still reported.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libpython3.11\n"
           "leak:pybind11::\n"
           "leak:libfontconfig\n"
           "leak:libdbus-1\n"
           "leak:libglib-2.0\n";
}

namespace {

class test_app : public wxApp {
public:
    bool OnInit() override
    {
        pelarn::ensure_image_handlers();
        // Logged messages go to standard error: the toolkit's own target would show
        // them in a message box at exit, which nobody closes under Xvfb.
        delete wxLog::SetActiveTarget(new wxLogStderr);
        return true;
    }
    int OnRun() override { return result_ = RUN_ALL_TESTS(); }
    int result() const { return result_; }

private:
    int result_ = 1;
};

} // namespace

wxIMPLEMENT_APP_NO_MAIN(test_app);

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    xercesc::XMLPlatformUtils::Initialize();
    const int result = wxEntry(argc, argv);
    xercesc::XMLPlatformUtils::Terminate();
    return result;
}
