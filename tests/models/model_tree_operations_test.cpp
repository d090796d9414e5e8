/*
 * Exercises copying, deleting, composing, dividing, moving and resetting models in the tree,
 * checking for each operation the resulting tree, the history record it leaves and the input it
 * refuses. The tests build small trees with the fixture's helpers, whose changes enter the history
 * too, so a test that counts records clears the history after its setup. Whole states are compared
 * as text from tree_dump, taken before the operation and again after undo or redo. Refusals run
 * inside expect_no_change, which holds the tree, the document and the record count against their
 * values before the call.
 */
#include <gtest/gtest.h>

#include "models/model_test_fixture.h"
#include "models/model_tree_operations.h"
#include "support/test_helpers.h"
#include "core/value_test_helpers.h"

namespace pelarn::test {
namespace {

// Pass only an element_model: the result of the cast is dereferenced at once. Elements {1, 2, 3}
// give "1 2 3", and a model without elements gives an empty text.
std::string elements_of(const model* m)
{
    std::string text;
    for (int v : dynamic_cast<const element_model*>(m)->values()) text += (text.empty() ? "" : " ") + std::to_string(v);
    return text;
}

class model_operations_test : public model_test {
protected:
    // The operation must leave the tree, the document and the history as they were.
    template <class F>
    void expect_no_change(F operation)
    {
        // The dump lists the tree and the ids in the document but no model selection, so a change
        // of selection alone passes unnoticed here.
        const std::string before = tree_dump();
        // Counted apart from the dump because a record that alters nothing would leave the text
        // equal and show only in the count.
        const int records = hist().count();
        operation();
        EXPECT_EQ(tree_dump(), before);
        EXPECT_EQ(hist().count(), records);
    }
};

// --- copy ---

TEST_F(model_operations_test, copying_a_model_copies_its_subtree_right_after_it_as_one_step)
{
    // The translations add up along the chain: the local origin of c1 goes to (0, 1, 0), through m
    // to (1, 1, 0) and through parent to (11, 1, 0), which is the point expected of its copy
    // below.
    model* parent = add_group("parent", root(), translation(10));
    model* m = add_group("m", parent, translation(1));
    add_group("c1", m, translation(0, 1));
    add_group("c2", m);
    add_group("after", parent);
    hist().clear();
    const std::string before = tree_dump();

    model* copy = copy_model(m);
    EXPECT_EQ(child_names(parent), "m m after");
    // The copy takes index 1, directly behind m at index 0, and pushes "after" to index 2.
    EXPECT_EQ(parent->child_index_of(copy), 1);
    EXPECT_EQ(child_names(copy), "c1 c2");
    // Names are repeated by a copy but ids are not, neither at the top of the subtree nor below
    // it.
    EXPECT_NE(copy->id(), m->id());
    EXPECT_NE(copy->first_child()->id(), m->first_child()->id());
    EXPECT_EQ(copy->globalization_matrix(), m->globalization_matrix());
    EXPECT_EQ(copy->first_child()->globalization_matrix() * vector(), vector(11, 1, 0));
    EXPECT_TRUE(doc().contains(copy->last_child()));
    // Three models were added and linked (m, c1 and c2), yet a single undo has to take all of them
    // away.
    ASSERT_EQ(hist().count(), 1);
    EXPECT_EQ(hist().memento_at(0)->description(), "copy one model");
    const std::string after = tree_dump();

    hist().undo();
    EXPECT_EQ(tree_dump(), before);
    // The dump contains the ids, so redo has to bring the copies back under the same ids, not
    // merely as equal models.
    hist().redo();
    EXPECT_EQ(tree_dump(), after);
}

// Here a1 is selected as well as its ancestor a. It must travel only inside the copy of a; a
// separate copy of it would show up as a second "a1" under one of the parents.
TEST_F(model_operations_test, copying_the_selection_copies_each_selected_subtree_once)
{
    model* a = add_group("a", root());
    model* a1 = add_group("a1", a);
    model* b = add_group("b", root());
    a->set_select(true);
    a1->set_select(true);
    b->set_select(true);
    copy_selected_models();
    EXPECT_EQ(child_names(root()), "a a b b");
    // Each copy stands right behind its source, so in "a a b b" the copies are at indices 1 and 3.
    model* copy_a = root()->children()[1];
    model* copy_b = root()->children()[3];
    EXPECT_EQ(child_names(copy_a), "a1");
    // The selection moves from the sources to the copies, so a following command acts on the new
    // models.
    EXPECT_FALSE(a->select());
    EXPECT_FALSE(b->select());
    EXPECT_TRUE(copy_a->select());
    EXPECT_TRUE(copy_b->select());
    // The setup is still in the history here, so the record is looked up at the current index
    // instead of at 0.
    EXPECT_EQ(hist().memento_at(hist().index())->description(), "copy selected models");
}

// With the root selected, a lies inside a selected subtree whose top can be neither copied nor
// deleted. The selection commands then do nothing and do not throw, unlike copy_model and
// delete_model when they are given the root directly.
TEST_F(model_operations_test, a_selected_root_hides_the_selection_from_copy_and_delete)
{
    model* a = add_group("a", root());
    root()->set_select(true);
    a->set_select(true);
    expect_no_change([] { copy_selected_models(); });
    expect_no_change([] { delete_selected_models(); });
}

TEST_F(model_operations_test, copying_refuses_the_root_and_a_model_without_parent)
{
    // This model is in the document but has no parent, so there is no child list in which a copy
    // could be placed next to it.
    auto* free = new group_model();
    doc().add_data(free);
    // All three refusals share one comparison, so a change made by any of them fails the test.
    expect_no_change([&] {
        EXPECT_THROW_MESSAGE(copy_model(root()), std::invalid_argument, "root cannnot be copied");
        EXPECT_THROW_MESSAGE(copy_model(free), std::invalid_argument, "the copied model is not linked");
        EXPECT_THROW_MESSAGE(copy_model(nullptr), std::invalid_argument, "null model");
    });
}

// --- delete ---

TEST_F(model_operations_test, deleting_a_model_removes_the_deepest_first_and_undo_puts_everything_back)
{
    model* parent = add_group("parent", root(), translation(10));
    add_group("before", parent);
    model* m = add_group("m", parent, translation(1));
    model* c1 = add_group("c1", m);
    model* c11 = add_group("c11", c1);
    model* c2 = add_group("c2", m);
    hist().clear();
    const std::string before = tree_dump();
    std::vector<document_data*> removed;
    // The connection is declared after the vector it fills, so it is destroyed first and the
    // handler cannot run on a dead vector when TearDown resets the document.
    boost::signals2::scoped_connection c = doc().data_list_changed.connect(
        [&](const collection_changed_args<document_data*>& e) { removed.push_back(e.changes().front().item); });

    delete_model(m);
    // This is the reverse of the depth-first order m, c1, c11, c2: a model leaves only after its
    // descendants. The check stands before the undo because the handler also receives the
    // notifications that the undo causes.
    EXPECT_EQ(removed, (std::vector<document_data*>{c2, c11, c1, m}));
    EXPECT_EQ(child_names(parent), "before");
    EXPECT_FALSE(doc().contains(c11));
    ASSERT_EQ(hist().count(), 1);
    EXPECT_EQ(hist().memento_at(0)->description(), "delete one model");

    hist().undo();
    EXPECT_EQ(tree_dump(), before);
    // Being linked again is not enough; m has to return to its old position behind "before".
    EXPECT_EQ(parent->child_index_of(m), 1);
}

// Nested small scales give global matrices whose determinant is below the regularity
// threshold; keeping them in place while they are unlinked must not fail half-way.
TEST_F(model_operations_test, deleting_and_restoring_models_of_tiny_scale_works)
{
    // An equal scale of 0.001 gives a determinant of about 1e-9. Nested once more it is about
    // 1e-18 for inner, and about 1e-27 for innermost.
    matrix tiny;
    tiny.equally_scale(0.001f);
    model* outer = add_group("outer", root(), tiny);
    model* inner = add_group("inner", outer, tiny);
    add_group("innermost", inner, tiny);
    // Guards the premise: if this matrix counted as regular, the test would pass without reaching
    // the case it is about.
    ASSERT_FALSE(inner->globalization_matrix().is_regular());
    hist().clear();
    const std::string before = tree_dump();
    delete_model(outer);
    EXPECT_EQ(root()->child_count(), 0);
    hist().undo();
    EXPECT_EQ(tree_dump(), before);
    // Clearing the document has to take the same tiny models out of the tree, this time without
    // delete_model.
    doc().clear_data();
    EXPECT_EQ(root()->child_count(), 0);
}

// Deleting a already removes a1, so a1 must not be handled a second time although it is selected
// too.
TEST_F(model_operations_test, deleting_the_selection_deletes_each_selected_subtree_once)
{
    model* a = add_group("a", root());
    model* a1 = add_group("a1", a);
    add_group("b", root());
    a->set_select(true);
    a1->set_select(true);
    delete_selected_models();
    EXPECT_EQ(child_names(root()), "b");
    EXPECT_EQ(hist().memento_at(hist().index())->description(), "delete selected models");
}

// As with copying, a model needs a parent to be deleted this way, and the root is refused although
// it is part of the tree.
TEST_F(model_operations_test, deleting_refuses_the_root_and_a_model_without_parent)
{
    auto* free = new group_model();
    doc().add_data(free);
    expect_no_change([&] {
        EXPECT_THROW_MESSAGE(delete_model(root()), std::invalid_argument, "root cannnot be deleted");
        EXPECT_THROW_MESSAGE(delete_model(free), std::invalid_argument, "the deleted model is not linked");
        EXPECT_THROW_MESSAGE(delete_model(nullptr), std::invalid_argument, "null model");
    });
}

// --- compose ---

TEST_F(model_operations_test, composing_appends_the_partners_in_order_and_deletes_them_as_one_step)
{
    // The first model, a, receives the elements; b and c are partners from different parents.
    // Their elements are appended in order: {1}, then {2, 3}, then {4}.
    element_model* a = add_elements("a", root(), {1});
    model* g = add_group("g", root());
    element_model* b = add_elements("b", g, {2, 3});
    element_model* c = add_elements("c", root(), {4});
    hist().clear();
    const std::string before = tree_dump();
    a->set_select(true);
    b->set_select(true);
    c->set_select(true);

    EXPECT_TRUE(compose_selected_models());
    EXPECT_EQ(elements_of(a), "1 2 3 4");
    EXPECT_EQ(child_names(root()), "a g");
    // Only the partner goes; the group that held it stays, now empty.
    EXPECT_EQ(g->child_count(), 0);
    EXPECT_FALSE(doc().contains(b));
    EXPECT_FALSE(doc().contains(c));
    ASSERT_EQ(hist().count(), 1);
    EXPECT_EQ(hist().memento_at(0)->description(), "compose selected models");
    hist().undo();
    // One undo has to restore both sides: the single element of a, and the partners at their old
    // places, b under g and c under the root.
    EXPECT_EQ(tree_dump(), before);
}

// True means that nothing was refused, not that something was composed: with no model or one model
// selected there is no partner, and compose is not called.
TEST_F(model_operations_test, a_single_or_empty_selection_composes_to_true_without_change)
{
    element_model* a = add_elements("a", root(), {1});
    expect_no_change([] { EXPECT_TRUE(compose_selected_models()); });
    a->set_select(true);
    expect_no_change([] { EXPECT_TRUE(compose_selected_models()); });
    EXPECT_EQ(a->compose_calls, 0);
}

// Covers three refusals: a group as the receiver, a group as the partner, and a receiver whose
// can_compose says no. They are reported by the return value, while malformed lists throw.
TEST_F(model_operations_test, a_refused_composition_returns_false_without_change)
{
    model* g = add_group("g", root());
    element_model* a = add_elements("a", root(), {1});
    element_model* b = add_elements("b", root(), {2});
    expect_no_change([&] { EXPECT_FALSE(compose_models({g, a})); });
    expect_no_change([&] { EXPECT_FALSE(compose_models({a, g})); });
    a->refuse_composing = true;
    expect_no_change([&] { EXPECT_FALSE(compose_models({a, b})); });
    // The question has to be settled before the first compose call, since a receiver that had
    // already taken elements would be changed.
    EXPECT_EQ(a->compose_calls, 0);
}

// The name picks the list inside the test and also becomes part of the test's name, so it must be
// unique and consist of letters, digits and underscores. A name without a matching branch leaves
// the list empty, and the test then fails on the message.
struct compose_error_case {
    const char* name;
    const char* message;
};

// GoogleTest finds this overload by argument-dependent lookup, so it has to stay in the namespace
// of the type. Without it a failure would print the parameter as raw bytes.
void PrintTo(const compose_error_case& c, std::ostream* os)
{
    *os << c.name;
}

class compose_error_test : public model_operations_test,
                           public ::testing::WithParamInterface<compose_error_case> {};

// Lists that would delete a model twice, or delete the receiver, are refused before
// anything changes.
TEST_P(compose_error_test, refuses_and_changes_nothing)
{
    // The tree is root with a and b, a1 below a, and one model outside the tree. The first entry
    // of each list is the receiver.
    element_model* a = add_elements("a", root(), {1});
    element_model* a1 = add_elements("a1", a, {2});
    element_model* b = add_elements("b", root(), {3});
    auto* free = new element_model({4});
    doc().add_data(free);
    const std::string name = GetParam().name;
    std::vector<model*> list;
    if (name == "receiver_twice") list = {a, a};
    if (name == "partner_twice") list = {a, b, b};
    if (name == "descendant") list = {a, a1};
    // Deleting the partner a would take the receiver a1 with it. The harmless b stands between
    // them, so composing pair by pair would already have changed a1 before reaching a.
    if (name == "ancestor") list = {a1, b, a};
    if (name == "free_partner") list = {a, free};
    if (name == "null") list = {a, nullptr};
    expect_no_change([&] { EXPECT_THROW_MESSAGE(compose_models(list), std::invalid_argument, GetParam().message); });
    // The call counters are not part of the dump and are checked separately; a and a1 are the only
    // receivers in the lists.
    EXPECT_EQ(a->compose_calls + a1->compose_calls, 0);
}

INSTANTIATE_TEST_SUITE_P(
    cases, compose_error_test,
    ::testing::Values(compose_error_case{"receiver_twice", "the same model is given twice to compose"},
                      compose_error_case{"partner_twice", "the same model is given twice to compose"},
                      compose_error_case{"descendant", "a model cannot be composed with its descendant"},
                      compose_error_case{"ancestor", "a model cannot be composed with its descendant"},
                      compose_error_case{"free_partner", "a composed model is not linked"},
                      compose_error_case{"null", "null model"}),
    [](const ::testing::TestParamInfo<compose_error_case>& info) { return std::string(info.param.name); });

// An empty list passed directly is an error, whereas an empty selection composes to true.
TEST_F(model_operations_test, composing_nothing_is_refused)
{
    EXPECT_THROW_MESSAGE(compose_models({}), std::invalid_argument, "no model to compose");
}

// --- divide ---

TEST_F(model_operations_test, dividing_links_the_new_model_right_after_the_divided_one)
{
    model* parent = add_group("parent", root(), translation(10));
    element_model* m = add_elements("m", parent, {1, 2, 3}, translation(1));
    add_group("after", parent);
    hist().clear();
    const std::string before = tree_dump();
    // Element ids are zero-based positions, so id 1 in {1, 2, 3} selects the value 2. It moves to
    // the new model, and 1 and 3 stay.
    m->select_element(1, true);

    model* divided = divide_model(m);
    ASSERT_NE(divided, nullptr);
    EXPECT_EQ(child_names(parent), "m m after");
    EXPECT_EQ(parent->child_index_of(divided), 1);
    EXPECT_EQ(elements_of(divided), "2");
    EXPECT_EQ(elements_of(m), "1 3");
    EXPECT_TRUE(doc().contains(divided));
    // Both models are under the same parent, so equal global matrices mean that the separated
    // element does not move in space.
    EXPECT_EQ(divided->globalization_matrix(), m->globalization_matrix());
    ASSERT_EQ(hist().count(), 1);
    EXPECT_EQ(hist().memento_at(0)->description(), "divide one model");
    hist().undo();
    EXPECT_EQ(tree_dump(), before);
}

// Null covers two cases: m can be divided but has no element selected, and g is a model that
// cannot be divided at all.
TEST_F(model_operations_test, nothing_to_divide_gives_null_without_change)
{
    element_model* m = add_elements("m", root(), {1, 2});
    model* g = add_group("g", root());
    expect_no_change([&] { EXPECT_EQ(divide_model(m), nullptr); });
    expect_no_change([&] { EXPECT_EQ(divide_model(g), nullptr); });
}

TEST_F(model_operations_test, dividing_refuses_a_model_without_parent_before_it_divides)
{
    auto* free = new element_model({1, 2});
    doc().add_data(free);
    // With an element selected there is something to divide, so only the missing parent can stop
    // the call.
    free->select_element(0, true);
    expect_no_change([&] {
        EXPECT_THROW_MESSAGE(divide_model(free), std::invalid_argument, "the divided model is not linked");
        EXPECT_THROW_MESSAGE(divide_model(nullptr), std::invalid_argument, "null model");
    });
    // The dump shows elements only for models in the tree, so an element lost from this unlinked
    // model has to be looked for here.
    EXPECT_EQ(free->values().size(), 2u);
}

TEST_F(model_operations_test, dividing_the_selection_divides_and_deselects_each_model)
{
    element_model* a = add_elements("a", root(), {1, 2});
    element_model* b = add_elements("b", root(), {3, 4});
    a->select_element(0, true);
    b->select_element(1, true);
    a->set_select(true);
    b->set_select(true);
    divide_selected_models();
    EXPECT_EQ(child_names(root()), "a a b b");
    EXPECT_FALSE(a->select());
    EXPECT_FALSE(b->select());
    // Index 3 is the part taken from b, whose element 1 has the value 4.
    EXPECT_EQ(elements_of(root()->children()[3]), "4");
    EXPECT_EQ(hist().memento_at(hist().index())->description(), "divide selected models");
}

// --- move ---

TEST_F(model_operations_test, a_later_index_under_the_same_parent_counts_positions_before_the_move)
{
    add_group("A", root());
    model* b = add_group("B", root());
    add_group("C", root());
    hist().clear();
    // Index 3 counts B where it still stands in A B C, so it means behind C. Once B is unlinked
    // that position is 2, which gives A C B.
    move_model(b, root(), 3);
    EXPECT_EQ(child_names(root()), "A C B");
    ASSERT_EQ(hist().count(), 1);
    EXPECT_EQ(hist().memento_at(0)->description(), "move in model tree id:" + std::to_string(b->id()));
}

// Under p the origin of m lies at 10 + 1 = 11 on the x axis. Under q, which is shifted by 5 in y,
// the local matrix has to become a shift by (11, -5, 0) for the point to stay at (11, 0, 0).
TEST_F(model_operations_test, moving_keeps_the_global_placement)
{
    model* p = add_group("p", root(), translation(10));
    model* q = add_group("q", root(), translation(0, 5));
    model* m = add_group("m", p, translation(1));
    move_model(m, q, 0);
    EXPECT_EQ(m->parent(), q);
    EXPECT_EQ(m->globalization_matrix() * vector(), vector(11, 0, 0));
}

TEST_F(model_operations_test, moving_refuses_bad_targets_and_indices)
{
    model* m = add_group("m", root());
    model* child = add_group("child", m);
    auto* free = new group_model();
    doc().add_data(free);
    expect_no_change([&] {
        EXPECT_THROW_MESSAGE(move_model(nullptr, root(), 0), std::invalid_argument, "null given");
        EXPECT_THROW_MESSAGE(move_model(m, nullptr, 0), std::invalid_argument, "null given");
        EXPECT_THROW_MESSAGE(move_model(m, child, 0), std::invalid_argument,
                             "the target parent is a descendant of the moved model");
        // A model given as its own new parent gets the same message as one of its descendants,
        // since either would close a loop in the tree.
        EXPECT_THROW_MESSAGE(move_model(m, m, 0), std::invalid_argument,
                             "the target parent is a descendant of the moved model");
        EXPECT_THROW_MESSAGE(move_model(free, root(), 0), std::invalid_argument,
                             "the moved model is not linked or the root");
        // The root has one child, so for a model coming from another parent the indices 0 and 1
        // are valid and 2 is the first one refused.
        EXPECT_THROW_MESSAGE(move_model(child, root(), 2), std::invalid_argument, "invalid child index");
        EXPECT_THROW_MESSAGE(move_model(child, root(), -1), std::invalid_argument, "invalid child index");
    });
}

TEST_F(model_operations_test, moving_several_models_puts_them_next_to_each_other_in_list_order)
{
    model* a = add_group("a", root());
    model* b = add_group("b", root());
    model* c = add_group("c", root());
    model* target = add_group("t", root());
    add_group("t1", target);
    add_group("t2", target);
    hist().clear();
    // The list order c, a, b differs from the tree order a, b, c on purpose: the list decides.
    // Index 1 puts the whole row between t1 and t2.
    move_models({c, a, b}, target, 1);
    EXPECT_EQ(child_names(target), "t1 c a b t2");
    ASSERT_EQ(hist().count(), 1);
    EXPECT_EQ(hist().memento_at(0)->description(), "move of plural models in model tree");
}

// --- reset ---

TEST_F(model_operations_test, resetting_the_selection_resets_the_top_selected_models_only)
{
    model* a = add_group("a", root(), translation(3));
    model* a1 = add_group("a1", a, translation(1));
    a->set_select(true);
    a1->set_select(true);
    hist().clear();
    reset_matrix_of_selections();
    EXPECT_EQ(a->globalization_matrix(), matrix());
    // Before the reset a1 lies at 3 + 1 = 4 and has to stay there. A value of 1 would mean that it
    // followed its parent, and 0 that it was reset as well.
    EXPECT_EQ(a1->globalization_matrix() * vector(), vector(4, 0, 0));
    ASSERT_EQ(hist().count(), 1);
    EXPECT_EQ(hist().memento_at(0)->description(), "reset transform matrix");
}

} // namespace
} // namespace pelarn::test
