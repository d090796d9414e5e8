// Entry of the window test programs: a real wx application under Xvfb, the tests
// run from inside it once the toolkit is up.
#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/image.h>
#include <wx/log.h>
#include <xercesc/util/PlatformUtils.hpp>

#include "materials/image_handlers.h"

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
