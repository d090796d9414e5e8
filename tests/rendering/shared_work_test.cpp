// The jobs a leading thread shares with helpers: every job runs once whoever takes
// it, jobs may post jobs, the leader's wait ends only when all have finished and
// passes on a job's failure, and helpers leave once the phase is closed.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <stdexcept>
#include <thread>
#include <vector>

#include "rendering/shared_work.h"

namespace pelarn::test {
namespace {

// Posts a job that splits [first, last) in halves down to single items and counts
// each item in `runs`.
void post_split(shared_work& work, std::vector<std::atomic<int>>& runs, int first, int last)
{
    work.post([&work, &runs, first, last] {
        if (last - first == 1) {
            ++runs[static_cast<std::size_t>(first)];
            return;
        }
        const int middle = (first + last) / 2;
        post_split(work, runs, first, middle);
        post_split(work, runs, middle, last);
    });
}

TEST(shared_work_test, every_job_and_every_job_it_posts_runs_once_with_or_without_helpers)
{
    for (const int helpers : {0, 3}) {
        shared_work work;
        work.open();
        std::vector<std::future<void>> helping;
        for (int i = 0; i < helpers; ++i)
            helping.push_back(std::async(std::launch::async, [&work] { work.help_until_closed(); }));
        std::vector<std::atomic<int>> runs(1000);
        post_split(work, runs, 0, 1000);
        work.run_until_idle();
        // Nothing is left running once the leader's wait ends.
        for (const std::atomic<int>& r : runs) EXPECT_EQ(r.load(), 1);
        work.close();
        for (std::future<void>& h : helping)
            ASSERT_EQ(h.wait_for(std::chrono::seconds(10)), std::future_status::ready);
        if (helpers == 0) {
            EXPECT_EQ(work.helped_count(), 0u);
        }
    }
}

TEST(shared_work_test, the_leader_gets_the_first_failure_after_every_job_has_finished)
{
    shared_work work;
    work.open();
    std::atomic<int> finished{0};
    work.post([] { throw std::runtime_error("first"); });
    for (int i = 0; i < 10; ++i) work.post([&finished] { ++finished; });
    work.post([] { throw std::runtime_error("second"); });
    try {
        work.run_until_idle();
        ADD_FAILURE() << "no exception";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "first");
    }
    EXPECT_EQ(finished.load(), 10);
    // The failure is passed on once.
    work.post([&finished] { ++finished; });
    EXPECT_NO_THROW(work.run_until_idle());
    EXPECT_EQ(finished.load(), 11);
    work.close();
}

TEST(shared_work_test, a_helper_waits_for_jobs_until_the_phase_is_closed)
{
    shared_work work;
    work.open();
    auto helper = std::async(std::launch::async, [&work] { work.help_until_closed(); });
    EXPECT_EQ(helper.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout);
    // A job posted while the helper waits is taken by it: the leader does not run it.
    std::promise<std::thread::id> ran_on;
    work.post([&ran_on] { ran_on.set_value(std::this_thread::get_id()); });
    EXPECT_NE(ran_on.get_future().get(), std::this_thread::get_id());
    work.run_until_idle();
    EXPECT_EQ(work.helped_count(), 1u);
    work.close();
    ASSERT_EQ(helper.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    // A closed phase sends helpers away at once.
    std::async(std::launch::async, [&work] { work.help_until_closed(); }).wait();
}

} // namespace
} // namespace pelarn::test
