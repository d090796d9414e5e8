// What the views' leave-out results are kept for: the same call finds its result, and
// calls made in every frame keep theirs however the table was filled before.
#include "models/view/left_out_memo.h"

#include <vector>

#include <gtest/gtest.h>

namespace pelarn {
namespace {

left_out_memo::call memo_test_call(int kind, std::uint64_t key)
{
    left_out_memo::call c;
    c.kind = kind;
    c.key = key;
    c.width = 100;
    c.height = 80;
    return c;
}

TEST(left_out_memo_test, two_calls_of_one_kind_made_in_every_frame_keep_their_results)
{
    left_out_memo memo;
    const std::vector<unsigned int> indices(2048, 7);
    const std::vector<int> none;
    // Earlier frames left the table full of results of another kind, never asked for
    // again, and one of the kind that follows.
    for (std::uint64_t key = 100; key < 100 + left_out_memo::capacity - 1; ++key)
        memo.store(memo_test_call(0, key), indices, none, none);
    memo.store(memo_test_call(1, 1), indices, none, none);
    // Frames of two calls of that kind (two meshes' lines in one view).
    int stored = 0;
    for (int frame = 0; frame < 4; ++frame)
        for (const std::uint64_t key : {1, 2}) {
            if (memo.find(memo_test_call(1, key), indices, none, none)) continue;
            memo.store(memo_test_call(1, key), indices, none, none);
            ++stored;
        }
    // Only the second call's first frame had nothing kept.
    EXPECT_EQ(stored, 1);
}

TEST(left_out_memo_test, a_result_taken_over_after_a_move_is_found_under_the_new_key_once_kept)
{
    left_out_memo memo;
    const std::vector<unsigned int> indices(2048, 3);
    const std::vector<int> none;
    memo.store(memo_test_call(1, 5), indices, none, none).kept_indices = {1, 2};
    std::vector<std::uint8_t> earlier;
    // Another call, or other elements, take nothing over.
    EXPECT_EQ(memo.take_over(memo_test_call(2, 6), 5, indices, none, none, nullptr, earlier), nullptr);
    EXPECT_EQ(memo.take_over(memo_test_call(1, 6), 5, std::vector<unsigned int>(2048, 4), none, none, nullptr,
                             earlier),
              nullptr);
    left_out_memo::result* moved = memo.take_over(memo_test_call(1, 6), 5, indices, none, none, nullptr, earlier);
    ASSERT_NE(moved, nullptr);
    // Until kept, neither key finds it: a half-done update is never used.
    EXPECT_EQ(memo.find(memo_test_call(1, 6), indices, none, none), nullptr);
    EXPECT_EQ(memo.find(memo_test_call(1, 5), indices, none, none), nullptr);
    moved->kept_indices = {2};
    memo.keep(*moved);
    const left_out_memo::result* found = memo.find(memo_test_call(1, 6), indices, none, none);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->kept_indices, std::vector<unsigned int>{2});
    EXPECT_EQ(memo.find(memo_test_call(1, 5), indices, none, none), nullptr);
}

} // namespace
} // namespace pelarn
