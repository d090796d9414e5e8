// Entry of the headless test programs: no display, no wx application object.
#include <gtest/gtest.h>
#include <wx/init.h>
#include <xercesc/util/PlatformUtils.hpp>

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    wxInitializer wx_base;  // wxBase services (strings, files, threads) without any window
    xercesc::XMLPlatformUtils::Initialize();
    const int result = RUN_ALL_TESTS();
    xercesc::XMLPlatformUtils::Terminate();
    return result;
}
