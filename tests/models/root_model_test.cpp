/*
 * Checks what sets the root model apart from ordinary groups: it is a single static object that
 * reports itself as in the document although the document does not contain it, and it can be
 * neither cloned nor made by class name. Tests build small trees under the shared root with
 * add_group, then call reset or the document's init and look at what is left. A group's clone is
 * tested too, since it has to turn a place in the tree into a free-standing one.
 */
#include <gtest/gtest.h>

#include "core/object.h"
#include "core/static_object_registry.h"
#include "models/model_test_fixture.h"
#include "support/test_helpers.h"
#include "core/value_test_helpers.h"

namespace pelarn::test {
namespace {

using root_model_test = model_test;

TEST_F(root_model_test, is_one_static_object_that_counts_as_in_the_document)
{
    EXPECT_EQ(model::root(), model::root());
    EXPECT_EQ(static_object_registry::instance().find_static_object("root_model"), model::root());
    // The cast selects the name of the static_object base, the key used in the registry. The item
    // name is separate: it reads "root" after a new document and can be changed.
    EXPECT_EQ(static_cast<static_object*>(root())->name(), "root_model");
    EXPECT_TRUE(root()->is_in_document());
    EXPECT_FALSE(doc().contains(root()));
}

TEST_F(root_model_test, a_new_document_leaves_it_empty_named_root_at_the_origin)
{
    add_group("a", root(), translation(1));
    add_group("b", root());
    root()->set_name("renamed");
    root()->set_transform_matrix(translation(5));
    root()->set_visible(false);
    doc().init();
    EXPECT_EQ(root()->child_count(), 0);
    EXPECT_EQ(item_name(root()), "root");
    EXPECT_EQ(root()->transform_matrix(), matrix());
    EXPECT_EQ(root()->globalization_matrix(), matrix());
    EXPECT_FALSE(root()->visible()) << "a reset leaves visibility alone";
    EXPECT_EQ(hist().count(), 0);
}

// The children must leave before the root's own matrix goes back to identity. Under a root at 10,
// a with local 1 leaves with 11 and b with 10; in the opposite order they would keep 1 and 0.
TEST_F(root_model_test, reset_drops_the_children_last_first_each_with_its_global_matrix)
{
    root()->set_transform_matrix(translation(10));
    model* a = add_group("a", root(), translation(1));
    model* b = add_group("b", root());
    std::vector<model*> removed;
    // The lambda holds a reference to the local list while the root outlives this test, so the
    // scoped connection has to cut the link on leaving.
    boost::signals2::scoped_connection c = root()->children_changed.connect(
        [&](const collection_changed_args<model*>& e) { removed.push_back(e.changes().front().item); });
    root()->reset();
    EXPECT_EQ(removed, (std::vector<model*>{b, a}));
    EXPECT_EQ(a->transform_matrix(), translation(11));
    EXPECT_EQ(b->transform_matrix(), translation(10));
}

TEST_F(root_model_test, refuses_to_be_copied)
{
    EXPECT_THROW_MESSAGE(root()->clone(), std::logic_error, "root model cannot be copied");
}

TEST_F(root_model_test, only_the_group_model_can_be_made_by_its_class_name)
{
    const type_record* root_type = find_type("root_model");
    ASSERT_NE(root_type, nullptr);
    EXPECT_EQ(root_type->factory, nullptr);
    EXPECT_EQ(root()->type(), root_type);
    ASSERT_NE(find_type("model"), nullptr);
    EXPECT_EQ(find_type("model")->factory, nullptr);
    const type_record* group_type = find_type("group_model");
    ASSERT_NE(group_type, nullptr);
    // The factory returns an object that belongs to no document, so the test deletes it.
    object* made = group_type->factory();
    EXPECT_NE(dynamic_cast<group_model*>(made), nullptr);
    EXPECT_EQ(made->type(), group_type);
    delete made;
}

TEST_F(root_model_test, a_group_copy_is_free_with_a_new_id_at_the_same_global_place)
{
    model* parent = add_group("parent", root(), translation(10));
    model* g = add_group("g", parent, translation(1));
    add_group("child", g);
    g->set_select(true);
    g->set_visible(false);
    g->set_expand(false);
    // The copy has no parent to inherit a place from, so its own matrix must take over the global
    // one: 10 from the parent and 1 from g make 11. Children are not copied along.
    model* copy = g->clone();
    EXPECT_NE(dynamic_cast<group_model*>(copy), nullptr);
    EXPECT_NE(copy->id(), g->id());
    EXPECT_EQ(item_name(copy), "g");
    EXPECT_TRUE(copy->select());
    EXPECT_FALSE(copy->visible());
    EXPECT_FALSE(copy->expand());
    EXPECT_EQ(copy->parent(), nullptr);
    EXPECT_EQ(copy->child_count(), 0);
    EXPECT_EQ(copy->transform_matrix(), g->globalization_matrix());
    EXPECT_EQ(copy->globalization_matrix(), g->globalization_matrix());
    EXPECT_EQ(copy->localization_matrix(), g->localization_matrix());
    EXPECT_FALSE(doc().contains(copy));
    delete copy;
}

TEST_F(root_model_test, the_root_has_no_elements_and_counts_nothing)
{
    EXPECT_FALSE(root()->has_elements());
    // Starts at a value other than zero, so the check shows that the call really writes the count.
    int count = 5;
    EXPECT_EQ(root()->selection_center(true, &count), vector());
    EXPECT_EQ(count, 0);
}

} // namespace
} // namespace pelarn::test
