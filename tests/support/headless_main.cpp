// Entry of the headless test programs: no display, no wx application object.
#include <gtest/gtest.h>
#include <wx/init.h>
#include <xercesc/util/PlatformUtils.hpp>

#include "core/idle_task_queue.h"

namespace {

// Without a main loop, only a test fires the idle queue: what one test left there (the
// events of a render it started) would otherwise fire inside the next test that pumps
// the queue, which would take them for its own. Each test ends with the queue empty.
class idle_queue_emptier : public ::testing::EmptyTestEventListener {
    void OnTestEnd(const ::testing::TestInfo&) override { pelarn::clear_idle_tasks(); }
};

} // namespace

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new idle_queue_emptier);
    wxInitializer wx_base;  // wxBase services (strings, files, threads) without any window
    xercesc::XMLPlatformUtils::Initialize();
    const int result = RUN_ALL_TESTS();
    xercesc::XMLPlatformUtils::Terminate();
    return result;
}
