// A model's list of children: the same order as a plain vector under any mix of
// insertions and removals, and work near either end that does not grow with the
// list, counted in children moved.
#include <cstddef>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "models/model_child_list.h"

namespace pelarn::test {
namespace {

// Stand-ins for models: the list only keeps and compares the pointers.
std::vector<model*> stand_ins(std::size_t n)
{
    static std::vector<char> cells(1 << 16);
    std::vector<model*> list;
    for (std::size_t i = 0; i < n; ++i) list.push_back(reinterpret_cast<model*>(&cells.at(i)));
    return list;
}

TEST(model_child_list_test, keeps_the_order_of_a_plain_vector_and_finds_every_child)
{
    const std::vector<model*> pool = stand_ins(6001);
    std::mt19937 random(7);
    model_child_list list;
    std::vector<model*> expected;
    std::size_t next = 0;
    for (int step = 0; step < 6000; ++step) {
        // Runs of insertions and removals, so the list swells and empties at times.
        const bool grow = expected.empty() || (step / 700) % 2 == 0 ? random() % 4 != 0 : random() % 4 == 0;
        if (grow) {
            std::uniform_int_distribution<std::size_t> at(0, expected.size());
            const std::size_t i = random() % 3 == 0 ? 0 : at(random);
            list.insert(i, pool[next]);
            expected.insert(expected.begin() + static_cast<std::ptrdiff_t>(i), pool[next]);
            ++next;
        } else if (!expected.empty()) {
            std::uniform_int_distribution<std::size_t> at(0, expected.size() - 1);
            const std::size_t i = random() % 3 == 0 ? 0 : at(random);
            list.erase(i);
            expected.erase(expected.begin() + static_cast<std::ptrdiff_t>(i));
        }
        ASSERT_EQ(expected, list.to_vector()) << "step " << step;
    }
    ASSERT_FALSE(expected.empty());
    for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(static_cast<int>(i), list.index_of(expected[i]));
    EXPECT_EQ(-1, list.index_of(pool[next]));
    EXPECT_EQ(expected.front(), list.front());
    EXPECT_EQ(expected.back(), list.back());
}

// A bulk delete removes the selected children one after another, its undo puts them
// back newest first and its redo removes them again: at the front these moved every
// later child each time. Counted for n children, the moves stay within a small
// multiple of n; moving the children behind each change would be n * n / 2.
TEST(model_child_list_test, removing_and_putting_back_every_child_at_either_end_moves_each_a_few_times)
{
    constexpr std::size_t n = 2000;
    const std::vector<model*> pool = stand_ins(n);
    struct pattern {
        const char* name;
        bool at_front;
    };
    for (const pattern p : {pattern{"front", true}, pattern{"back", false}}) {
        model_child_list list;
        std::size_t moved = 0;
        for (std::size_t i = 0; i < n; ++i) moved += list.insert(i, pool[i]);
        for (int round = 0; round < 2; ++round) {
            // Delete: each child found, then taken out.
            for (std::size_t k = 0; k < n; ++k) {
                const int at = list.index_of(pool[p.at_front ? k : n - 1 - k]);
                ASSERT_GE(at, 0);
                moved += list.erase(static_cast<std::size_t>(at));
            }
            ASSERT_TRUE(list.empty());
            // Undo: newest first, each back at its former index.
            for (std::size_t k = n; k-- > 0;) {
                const std::size_t i = p.at_front ? k : n - 1 - k;
                moved += list.insert(p.at_front ? 0 : i, pool[i]);
            }
            ASSERT_EQ(pool, list.to_vector()) << p.name;
        }
        EXPECT_LE(moved, 8 * n) << p.name;
    }
    // Children taken off the front of a long list and put back, over and over, move
    // the others no more than a few times in all.
    model_child_list list;
    for (std::size_t i = 0; i < n; ++i) list.insert(i, pool[i]);
    std::size_t moved = 0;
    for (int k = 0; k < 2000; ++k) {
        moved += list.erase(0);
        moved += list.erase(0);
        moved += list.insert(0, pool[1]);
        moved += list.insert(0, pool[0]);
    }
    EXPECT_LE(moved, 4u * n);
}

} // namespace
} // namespace pelarn::test
