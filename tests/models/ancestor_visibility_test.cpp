// A pass over many models asks whether each is shown through its ancestors: the
// answers are model::ancestor_visible's, and a deep chain is walked once, not once
// per model.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "models/ancestor_visibility.h"
#include "models/model_test_fixture.h"

namespace pelarn::test {
namespace {

using ancestor_visibility_test = model_test;

TEST_F(ancestor_visibility_test, answers_as_each_model_does_in_any_order_of_asking)
{
    // root: a (hidden) [b], c [d (hidden) [e]], f
    model* a = add_group("a", root());
    model* b = add_group("b", a);
    model* c = add_group("c", root());
    model* d = add_group("d", c);
    model* e = add_group("e", d);
    model* f = add_group("f", root());
    a->set_visible(false);
    d->set_visible(false);
    const std::vector<model*> tree{root(), a, b, c, d, e, f};
    const std::vector<std::vector<model*>> orders{tree, {e, b, f, root(), d, c, a}, {b, a, e, d, c, f, root()}};
    for (const auto& order : orders) {
        ancestor_visibility shown;
        for (const model* m : order) EXPECT_EQ(shown(m), m->ancestor_visible()) << item_name(m);
    }
    root()->set_visible(false);
    ancestor_visibility none;
    for (const model* m : tree) EXPECT_FALSE(none(m)) << item_name(m);
}

TEST_F(ancestor_visibility_test, a_deep_chain_asked_model_by_model_is_walked_once)
{
    constexpr int depth = 3000;
    std::vector<model*> chain;
    model* parent = root();
    for (int i = 0; i < depth; ++i) chain.push_back(parent = add_group("c" + std::to_string(i), parent));
    chain[depth / 2]->set_visible(false);
    for (const bool deepest_first : {false, true}) {
        ancestor_visibility shown;
        for (int i = 0; i < depth; ++i) {
            const model* m = chain[static_cast<std::size_t>(deepest_first ? depth - 1 - i : i)];
            ASSERT_EQ(shown(m), m->ancestor_visible());
        }
        EXPECT_LE(shown.models_visited(), static_cast<std::size_t>(depth) + 1) << deepest_first;
    }
}

} // namespace
} // namespace pelarn::test
