/*
 * Posts small tasks to the shared idle queue and reads back, from a log vector local to the test,
 * which of them fired and in what order. Posting hands over ownership; run_idle_task() fires one
 * task, and idle_step() does the same and reports whether more remain. The queue outlives a single
 * test, so the fixture empties it on both sides: a leftover task would refer to a destroyed log.
 */
#include "core/idle_task_queue.h"

#include <gtest/gtest.h>
#include <thread>

namespace pelarn {
namespace {

class recording_task : public async_event_interface {
public:
    recording_task(std::vector<int>& log, int tag) : log_(log), tag_(tag) {}
    void fire() override { log_.push_back(tag_); }

private:
    std::vector<int>& log_;
    int tag_;
};

class idle_task_queue_test : public ::testing::Test {
protected:
    void SetUp() override { clear_idle_tasks(); }
    void TearDown() override { clear_idle_tasks(); }
};

TEST_F(idle_task_queue_test, runs_one_task_per_idle_step_in_posting_order)
{
    std::vector<int> log;
    for (int i = 1; i <= 3; ++i) post_idle_task(std::make_unique<recording_task>(log, i));
    EXPECT_TRUE(idle_step());  // more to come: ask for another idle event
    EXPECT_TRUE(idle_step());
    // This step still fires the third task; false means that none is left behind it.
    EXPECT_FALSE(idle_step());
    EXPECT_EQ(log, (std::vector<int>{1, 2, 3}));
    run_idle_task();  // empty: nothing happens
    EXPECT_EQ(log.size(), 3u);
}

TEST_F(idle_task_queue_test, clearing_drops_tasks_without_firing_them)
{
    std::vector<int> log;
    post_idle_task(std::make_unique<recording_task>(log, 1));
    clear_idle_tasks();
    EXPECT_FALSE(has_idle_tasks());
    run_idle_task();
    EXPECT_TRUE(log.empty());
}

class reposting_task : public async_event_interface {
public:
    explicit reposting_task(std::vector<int>& log) : log_(log) {}
    void fire() override { post_idle_task(std::make_unique<recording_task>(log_, 2)); }

private:
    std::vector<int>& log_;
};

TEST_F(idle_task_queue_test, a_task_may_post_another_from_the_gui_thread)
{
    std::vector<int> log;
    post_idle_task(std::make_unique<reposting_task>(log));
    // The queue held nothing else once the first task was taken, so true comes from the task
    // posted inside fire(): what remains is looked up after firing.
    EXPECT_TRUE(idle_step());
    EXPECT_FALSE(idle_step());
    EXPECT_EQ(log, (std::vector<int>{2}));
}

class throwing_task : public async_event_interface {
public:
    void fire() override { throw std::runtime_error("listener failed"); }
};

TEST_F(idle_task_queue_test, a_throwing_task_is_dropped_and_the_queue_stays_usable)
{
    std::vector<int> log;
    post_idle_task(std::make_unique<throwing_task>());
    post_idle_task(std::make_unique<recording_task>(log, 7));
    // The exception reaches the caller, and the next run fires 7, so the thrower had already left
    // the queue.
    EXPECT_THROW(run_idle_task(), std::runtime_error);
    run_idle_task();
    EXPECT_EQ(log, (std::vector<int>{7}));
}

TEST_F(idle_task_queue_test, tasks_posted_from_many_threads_all_arrive)
{
    std::vector<int> log;
    std::vector<std::thread> threads;
    constexpr int per_thread = 500;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&log, t] {
            for (int i = 0; i < per_thread; ++i) post_idle_task(std::make_unique<recording_task>(log, t));
        });
    }
    // The GUI thread drains while the workers post.
    int fired = 0;
    // Tasks fire on this thread alone, so the log needs no lock and no other consumer can take a
    // task between the check and the run. The loop ends after 4 * 500 = 2000 runs.
    while (fired < 4 * per_thread) {
        if (has_idle_tasks()) {
            run_idle_task();
            ++fired;
        }
    }
    for (auto& th : threads) th.join();
    EXPECT_EQ(static_cast<int>(log.size()), 4 * per_thread);
    EXPECT_FALSE(has_idle_tasks());
}

} // namespace
} // namespace pelarn
