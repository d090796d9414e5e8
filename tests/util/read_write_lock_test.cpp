/*
 * Tests a lock that many readers may share and one writer holds alone, with waiting writers going
 * before readers that come later. The first tests stage one situation each: the main thread holds
 * the lock, a second thread blocks on it, and atomic flags show how far that thread has come.
 * Another checks that unmatched unlock calls throw. The last runs readers and writers against
 * shared data and counts violations, which are looked at once all threads have been joined.
 */
#include "util/read_write_lock.h"

#include "support/test_helpers.h"

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace pelarn {
namespace {

using namespace std::chrono_literals;

// Long enough for a thread that could take the lock to have taken it.
constexpr auto settle_time = 100ms;

// Polls `flag` until it is set or a generous limit passes.
bool becomes_true(const std::atomic<bool>& flag)
{
    // Waits at most 500 times 10 ms, about five seconds, so a lock that is never granted shows as
    // a failed expectation first.
    for (int i = 0; i < 500 && !flag; ++i) std::this_thread::sleep_for(10ms);
    return flag;
}

TEST(read_write_lock, a_writer_waits_until_every_reader_has_left)
{
    read_write_lock lock;
    lock.read_lock();
    lock.read_lock();  // two readers hold it at once
    std::atomic<bool> writing{false};
    std::thread writer([&] {
        lock.write_lock();
        writing = true;
        lock.write_unlock();
    });
    // A sleep can't prove that the writer is blocked: on a slow machine it may not have reached
    // the lock yet. Such a delay lets the check pass, but never makes a correct lock fail.
    std::this_thread::sleep_for(settle_time);
    EXPECT_FALSE(writing);
    // One of the two readers is still inside, so a lock that forgot to count its readers would let
    // the writer in here.
    lock.read_unlock();
    std::this_thread::sleep_for(settle_time);
    EXPECT_FALSE(writing);
    lock.read_unlock();
    EXPECT_TRUE(becomes_true(writing));
    writer.join();
}

TEST(read_write_lock, a_waiting_writer_goes_before_a_reader_arriving_after_it)
{
    read_write_lock lock;
    lock.read_lock();
    std::atomic<bool> writing{false};
    std::atomic<bool> writer_done{false};
    std::atomic<bool> reading{false};
    std::atomic<bool> reader_saw_writer_done{false};
    std::thread writer([&] {
        lock.write_lock();
        writing = true;
        std::this_thread::sleep_for(settle_time);
        // Set before the unlock, so a reader admitted after this writer must find it true; the
        // sleep before it gives a reader let in too early time to see false.
        writer_done = true;
        lock.write_unlock();
    });
    // The reader comes only once the writer waits, however busy the machine.
    for (int i = 0; i < 5000 && lock.waiting_writers() == 0; ++i) std::this_thread::sleep_for(1ms);
    // This doesn't end the test on failure: returning while the writer thread is still joinable
    // would terminate the whole program.
    EXPECT_EQ(lock.waiting_writers(), 1) << "the writer never came to the lock";
    std::thread reader([&] {
        lock.read_lock();
        reader_saw_writer_done = writer_done.load();
        reading = true;
        lock.read_unlock();
    });
    std::this_thread::sleep_for(settle_time);
    // The lock is held only for reading at this point, so nothing but the waiting writer keeps the
    // new reader out.
    EXPECT_FALSE(reading) << "a reader entered past a waiting writer";
    lock.read_unlock();
    EXPECT_TRUE(becomes_true(reading));
    EXPECT_TRUE(reader_saw_writer_done);
    writer.join();
    reader.join();
}

TEST(read_write_lock, a_second_writer_waits_for_the_first)
{
    read_write_lock lock;
    lock.write_lock();
    std::atomic<bool> writing{false};
    std::thread writer([&] {
        lock.write_lock();
        writing = true;
        lock.write_unlock();
    });
    std::this_thread::sleep_for(settle_time);
    EXPECT_FALSE(writing);
    lock.write_unlock();
    EXPECT_TRUE(becomes_true(writing));
    writer.join();
}

TEST(read_write_lock, unlocking_more_often_than_locking_is_refused)
{
    read_write_lock lock;
    EXPECT_THROW_MESSAGE(lock.read_unlock(), std::logic_error, "too many read_unlock() call");
    EXPECT_THROW_MESSAGE(lock.write_unlock(), std::logic_error, "too many write_unlock() call");
    // The refused calls changed no counter: both kinds of lock still work.
    lock.write_lock();
    lock.write_unlock();
    lock.read_lock();
    // A lock held by a reader is still not held for writing, so the wrong kind of unlock has to
    // throw and leave the reader's hold in place.
    EXPECT_THROW_MESSAGE(lock.write_unlock(), std::logic_error, "too many write_unlock() call");
    lock.read_unlock();
    EXPECT_THROW_MESSAGE(lock.read_unlock(), std::logic_error, "too many read_unlock() call");
}

// Readers and writers hammer one shared record. Writers fill every slot with a
// new value one slot at a time, yielding half-way, so a reader let in during a
// write would see mixed values.
TEST(read_write_lock, readers_and_writers_keep_the_invariants_under_load)
{
    constexpr int reader_count = 6;
    constexpr int writer_count = 3;
    constexpr int reads_per_reader = 3000;
    constexpr int writes_per_writer = 400;
    constexpr int slot_count = 32;
    // Checked between rounds, so threads that progress too slowly stop early and show up as a
    // short count in done.
    const auto deadline = std::chrono::steady_clock::now() + 60s;

    read_write_lock lock;
    std::vector<int> slots(slot_count, 0);
    std::atomic<int> active_readers{0};
    std::atomic<int> active_writers{0};
    std::atomic<int> torn_reads{0};
    std::atomic<int> exclusion_faults{0};
    // Each thread writes only its own element, and the elements are read after the joins, so plain
    // ints are enough.
    std::vector<int> done(reader_count + writer_count, 0);

    auto reader = [&](int id) {
        for (int n = 0; n < reads_per_reader && std::chrono::steady_clock::now() < deadline; ++n) {
            lock.read_lock();
            ++active_readers;
            if (active_writers != 0) ++exclusion_faults;
            for (int v : slots) {
                if (v != slots.front()) ++torn_reads;
            }
            --active_readers;
            lock.read_unlock();
            done[id] = n + 1;
        }
    };
    auto writer = [&](int id) {
        for (int n = 0; n < writes_per_writer && std::chrono::steady_clock::now() < deadline; ++n) {
            lock.write_lock();
            // The first half catches a second writer, the second half a reader still inside.
            if (++active_writers != 1 || active_readers != 0) ++exclusion_faults;
            const int value = slots.front() + 1;
            for (int i = 0; i < slot_count; ++i) {
                slots[i] = value;
                // At the yield slots 0 to 16 hold the new value and 17 to 31 the old one.
                if (i == slot_count / 2) std::this_thread::yield();
            }
            --active_writers;
            lock.write_unlock();
            done[id] = n + 1;
        }
    };

    std::vector<std::thread> threads;
    for (int i = 0; i < reader_count; ++i) threads.emplace_back(reader, i);
    for (int i = 0; i < writer_count; ++i) threads.emplace_back(writer, reader_count + i);
    for (auto& t : threads) t.join();

    EXPECT_EQ(torn_reads, 0);
    EXPECT_EQ(exclusion_faults, 0);
    // Every write happened exactly once, and nobody starved before the deadline.
    for (int i = 0; i < reader_count; ++i) EXPECT_EQ(done[i], reads_per_reader) << "reader " << i;
    for (int i = 0; i < writer_count; ++i) EXPECT_EQ(done[reader_count + i], writes_per_writer) << "writer " << i;
    // Each write adds one to the value it finds, so 3 writers with 400 writes end at 1200; a lost
    // update would leave less.
    EXPECT_EQ(slots.front(), writer_count * writes_per_writer);
}

} // namespace
} // namespace pelarn
