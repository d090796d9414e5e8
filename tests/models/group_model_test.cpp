#include "models/group_model.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace pelarn {
namespace {

// A group model of another size: made and deleted on the heap, not in the group
// models' own store, also when deleted through a pointer to its base.
class tagged_group : public group_model {
public:
    explicit tagged_group(std::uint64_t tag)
    {
        for (std::uint64_t& word : tags) word = tag;
    }
    std::uint64_t tags[5];
};

TEST(group_model_test, group_models_and_larger_derived_ones_are_made_and_deleted_mixed)
{
    static_assert(sizeof(tagged_group) != sizeof(group_model));
    std::vector<std::unique_ptr<model>> models;
    // Several thousand, so that the group models' store takes more than one block.
    for (int i = 0; i < 20000; ++i) {
        if (i % 7 == 0) {
            models.push_back(std::make_unique<tagged_group>(static_cast<std::uint64_t>(i)));
        } else {
            auto g = std::make_unique<group_model>();
            g->set_name("group " + std::to_string(i));
            models.push_back(std::move(g));
        }
    }
    // Every other one deleted, then made again: freed room is used again.
    for (std::size_t i = 0; i < models.size(); i += 2) models[i].reset();
    for (std::size_t i = 0; i < models.size(); i += 2) {
        if (i % 7 == 0)
            models[i] = std::make_unique<tagged_group>(static_cast<std::uint64_t>(i));
        else
            models[i] = std::make_unique<group_model>();
    }
    for (std::size_t i = 0; i < models.size(); ++i) {
        if (i % 7 == 0) {
            const auto* t = dynamic_cast<const tagged_group*>(models[i].get());
            ASSERT_NE(t, nullptr);
            for (const std::uint64_t word : t->tags) ASSERT_EQ(word, i);
        } else {
            ASSERT_NE(dynamic_cast<const group_model*>(models[i].get()), nullptr);
            if (i % 2 == 1) {
                ASSERT_EQ(models[i]->name(), "group " + std::to_string(i));
            }
        }
    }
    // A clone is a group model of its own.
    const std::unique_ptr<model> copy(models[1]->clone());
    EXPECT_EQ(copy->name(), models[1]->name());
    EXPECT_NE(copy.get(), models[1].get());
}

} // namespace
} // namespace pelarn
