/*
 * Checks the operations that act on all selected models at once: selecting, inverting and deleting
 * elements, and finding the centre of the selection. Each test builds a small tree under the root,
 * sets selection flags and compares the outcome, clearing the history first where records are
 * counted. The last two tests switch the edit mode source, which decides whether the centre is
 * taken over models or over elements.
 */
#include <gtest/gtest.h>

#include "models/model_edit_mode.h"
#include "models/model_selection_operations.h"
#include "models/model_test_fixture.h"
#include "support/test_helpers.h"
#include "core/value_test_helpers.h"

namespace pelarn::test {
namespace {

using selection_operations_test = model_test;

TEST_F(selection_operations_test, selecting_one_model_deselects_every_other_without_a_record)
{
    model* a = add_group("a", root());
    model* b = add_group("b", a);
    root()->set_select(true);
    a->set_select(true);
    // Drops the records of the setup, so the count of 0 below speaks for select_only_model alone.
    hist().clear();
    select_only_model(b);
    EXPECT_EQ(model::selections(), std::vector<model*>{b});
    EXPECT_EQ(hist().count(), 0);
    EXPECT_THROW_MESSAGE(select_only_model(nullptr), std::invalid_argument, "null model");
}

// Only the group is selected, so `inside` is reached as its descendant while `outside` must stay
// untouched. Deselecting element 1 leaves on, off, which the inversion turns into off, on; equal
// flags would not show that each element is flipped by itself.
TEST_F(selection_operations_test, element_selection_reaches_the_descendants_of_selected_models)
{
    model* g = add_group("g", root());
    element_model* inside = add_elements("inside", g, {1, 2});
    element_model* outside = add_elements("outside", root(), {3});
    g->set_select(true);
    select_all_elements_of_selections(true, 7);
    EXPECT_TRUE(inside->is_element_selected(0));
    EXPECT_TRUE(inside->is_element_selected(1));
    EXPECT_FALSE(outside->is_element_selected(0));
    inside->select_element(1, false);
    invert_element_selection_of_selections(7);
    EXPECT_FALSE(inside->is_element_selected(0));
    EXPECT_TRUE(inside->is_element_selected(1));
    EXPECT_FALSE(outside->is_element_selected(0));
}

// The selected elements sit at different indices, value 1 in `a` and value 5 in `b`. Both models
// change, yet the history gains a single record, so one undo covers the whole deletion.
TEST_F(selection_operations_test, deleting_selected_elements_is_one_step)
{
    element_model* a = add_elements("a", root(), {1, 2, 3});
    element_model* b = add_elements("b", root(), {4, 5});
    a->select_element(0, true);
    b->select_element(1, true);
    a->set_select(true);
    b->set_select(true);
    hist().clear();
    delete_selected_elements_of_selections();
    EXPECT_EQ(a->values(), (std::vector<int>{2, 3}));
    EXPECT_EQ(b->values(), (std::vector<int>{4}));
    ASSERT_EQ(hist().count(), 1);
    EXPECT_EQ(hist().memento_at(0)->description(), "delete selected elements");
}

// One element at 0 and three at 4 give (0 + 3 * 4) / 4 = 3. A plain average of the two models'
// centres would give 2.
TEST_F(selection_operations_test, the_centre_weights_each_model_by_the_items_it_stands_for)
{
    element_model* one = add_elements("one", root(), {0});
    element_model* three = add_elements("three", root(), {4, 4, 4});
    one->select_all_elements(true, 7);
    three->select_all_elements(true, 7);
    one->set_select(true);
    three->set_select(true);
    int count = 0;
    EXPECT_EQ(center_of_selections(true, count), vector(3, 0, 0));
    EXPECT_EQ(count, 4);
}

TEST_F(selection_operations_test, nothing_counted_gives_the_zero_vector)
{
    add_group("g", root(), translation(5))->set_select(true);
    // Starts at -1 so that the 0 below proves the count was written. The group is selected and
    // stands at 5, but it is not counted, so its position must not leak into the centre.
    int count = -1;
    EXPECT_EQ(center_of_selections(false, count), vector());
    EXPECT_EQ(count, 0);
}

TEST_F(selection_operations_test, the_edit_mode_chooses_between_models_and_elements)
{
    element_model* m = add_elements("m", root(), {2, 4}, translation(10));
    m->select_element(1, true);
    m->set_select(true);
    int count = 0;
    // No source has been installed in this test yet, so the model's own place, 10, is the centre.
    // In element mode the selected element of value 4 lies at 10 + 4 = 14.
    EXPECT_EQ(selection_center_and_count(count), vector(10, 0, 0));
    EXPECT_EQ(count, 1);
    model_edit_mode::set_source([] { return model_edit_mode::elements; });
    EXPECT_EQ(selection_center(), vector(14, 0, 0));
    // A mode that is neither models nor elements must throw from both functions, not fall back to
    // one of them.
    model_edit_mode::set_source([] { return 2; });
    EXPECT_THROW_MESSAGE(selection_center(), std::logic_error, "unknown edit mode");
    EXPECT_THROW_MESSAGE(selection_center_and_count(count), std::logic_error, "unknown edit mode");
}

TEST_F(selection_operations_test, without_an_installed_source_the_mode_is_model_editing)
{
    EXPECT_EQ(model_edit_mode::current(), model_edit_mode::models);
    model_edit_mode::set_source([] { return model_edit_mode::elements; });
    EXPECT_EQ(model_edit_mode::current(), model_edit_mode::elements);
    // An empty function removes the installed source, which brings back the default.
    model_edit_mode::set_source({});
    EXPECT_EQ(model_edit_mode::current(), model_edit_mode::models);
}

} // namespace
} // namespace pelarn::test
