/*
 * Checks how models behave in the tree: matrix and flag changes, the signals they fire, linking
 * and unlinking, walks, selection, and leaving the document. Most tests build a small tree with
 * add_group, perform one action, and compare events, matrices and undo records with what is
 * expected. Building a tree records history too, so tests that count records clear the history
 * first. The two log classes turn signals into short strings, which lets a single comparison check
 * both content and order. The root and the class-wide signals are shared by the tests, so
 * listeners are held in scoped connections that end with their test.
 */
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/property_memento.h"
#include "models/model_child_memento.h"
#include "models/model_test_fixture.h"
#include "support/test_helpers.h"
#include "core/value_test_helpers.h"

namespace pelarn::test {
namespace {

// Starts from the identity, so the result has no translation and scales about the origin.
matrix scaling(float ratio)
{
    matrix m;
    m.equally_scale(ratio);
    return m;
}

// Every event of every model as "<name of sender> <property>".
class model_event_log {
public:
    model_event_log()
    {
        // The sender is a boost::any, and any_cast matches only the exact stored type. It
        // therefore has to be taken out as document_data* before the cast down to model.
        connection_ = model::model_property_changed.connect([this](property_event_args e) {
            const auto* sender = dynamic_cast<model*>(boost::any_cast<document_data*>(e.sender()));
            events.push_back(item_name(sender) + ' ' + e.name());
        });
    }
    std::vector<std::string> events;

private:
    // Declared after events and so destroyed before it: the handler is disconnected while the
    // vector it writes to still exists.
    boost::signals2::scoped_connection connection_;
};

// Every children_changed of one model and every tree_changed, as "<child> <new> <old>".
class tree_log {
public:
    // Listens in two places, because children_changed belongs to one parent while tree_changed is
    // shared by the whole class. A change below another parent therefore appears in tree but not
    // in own.
    explicit tree_log(model* parent)
    {
        own_ = parent->children_changed.connect([this](const collection_changed_args<model*>& e) { add(own, e); });
        all_ = model::tree_changed.connect([this](const collection_changed_args<model*>& e) { add(tree, e); });
    }
    std::vector<std::string> own;
    std::vector<std::string> tree;

private:
    // An index of -1 means there is no such position: "b 1 -1" is an insertion at 1, and "b -1 1"
    // a removal from 1.
    static void add(std::vector<std::string>& log, const collection_changed_args<model*>& e)
    {
        for (const auto& c : e.changes())
            log.push_back(item_name(c.item) + ' ' + std::to_string(c.new_index) + ' ' + std::to_string(c.old_index));
    }
    boost::signals2::scoped_connection own_;
    boost::signals2::scoped_connection all_;
};

using model_base_test = model_test;

// The model stays on the stack and is not added to the document, so these are the values of the
// constructor alone.
TEST_F(model_base_test, a_new_model_is_visible_expanded_free_and_at_the_origin)
{
    group_model g;
    EXPECT_TRUE(g.visible());
    EXPECT_TRUE(g.expand());
    EXPECT_EQ(g.parent(), nullptr);
    EXPECT_EQ(g.transform_matrix(), matrix());
    EXPECT_EQ(g.globalization_matrix(), matrix());
    EXPECT_FALSE(g.is_being_edited());
    EXPECT_FALSE(g.has_elements());
}

TEST_F(model_base_test, setting_the_local_matrix_updates_the_subtree_then_fires_the_local_change)
{
    model* a = add_group("a", root());
    model* b = add_group("b", a, translation(0, 1, 0));
    hist().clear();
    model_event_log log;
    a->set_transform_matrix(translation(5, 0, 0));
    // The derived matrices are announced from the changed model downwards, and transform_matrix
    // comes last, when the subtree is already up to date. b has no transform_matrix event because
    // its local matrix stays the same.
    EXPECT_EQ(log.events, (std::vector<std::string>{"a globalize_matrix", "a localize_matrix", "b globalize_matrix",
                                                    "b localize_matrix", "a transform_matrix"}));
    // The parent's move adds to b's own offset: (5,0,0) + (0,1,0) = (5,1,0). The localization
    // matrix is the inverse and leads back to the origin.
    EXPECT_EQ(b->globalization_matrix() * vector(), vector(5, 1, 0));
    EXPECT_EQ(b->localization_matrix() * vector(5, 1, 0), vector());
    ASSERT_EQ(hist().count(), 1);
    EXPECT_EQ(hist().memento_at(0)->description(), "Change property " + property_text<model>("transform_matrix"));
    // The single record holds a's local matrix, yet undoing it must also bring b's derived global
    // matrix back.
    hist().undo();
    EXPECT_EQ(a->transform_matrix(), matrix());
    EXPECT_EQ(b->globalization_matrix(), translation(0, 1, 0));
}

TEST_F(model_base_test, an_equal_matrix_changes_nothing)
{
    model* a = add_group("a", root(), translation(1, 2, 3));
    hist().clear();
    model_event_log log;
    // The new matrix is a separate object with equal values, so the comparison has to be by value
    // for the setter to stay silent.
    a->set_transform_matrix(translation(1, 2, 3));
    EXPECT_TRUE(log.events.empty());
    EXPECT_EQ(hist().count(), 0);
}

// Each setter needs an invertible matrix, since global and local space are converted into each
// other through inverses. The refusal must come before any change: no event, no record and the old
// matrix still in place.
TEST_F(model_base_test, a_singular_matrix_is_refused_by_every_matrix_setter)
{
    model* a = add_group("a", root(), translation(1, 2, 3));
    hist().clear();
    model_event_log log;
    EXPECT_THROW_MESSAGE(a->set_transform_matrix(matrix::zero()), std::invalid_argument, "not a regular matrix");
    EXPECT_THROW_MESSAGE(a->set_globalization_matrix(matrix::zero()), std::invalid_argument, "not a regular matrix");
    EXPECT_THROW_MESSAGE(a->set_localization_matrix(matrix::zero()), std::invalid_argument, "not a regular matrix");
    EXPECT_EQ(a->transform_matrix(), translation(1, 2, 3));
    EXPECT_TRUE(log.events.empty());
    EXPECT_EQ(hist().count(), 0);
}

// The event fires although the model is outside the document; only the undo record depends on
// membership.
TEST_F(model_base_test, a_free_model_changes_its_matrix_without_a_record)
{
    group_model free;
    free.set_name("free");
    model_event_log log;
    free.set_transform_matrix(translation(1, 0, 0));
    EXPECT_EQ(log.events.back(), "free transform_matrix");
    EXPECT_EQ(hist().count(), 0);
}

TEST_F(model_base_test, the_global_setters_convert_through_the_parent)
{
    model* a = add_group("a", root(), scaling(2));
    model* b = add_group("b", a);
    // With a parent that doubles lengths, a global x of 4 needs a local x of 2.
    b->set_globalization_matrix(translation(4, 0, 0));
    EXPECT_EQ(b->transform_matrix() * vector(), vector(2, 0, 0));
    EXPECT_EQ(b->globalization_matrix() * vector(), vector(4, 0, 0));
    // The localization matrix is the inverse of the global one, so -6 places the model at global
    // +6.
    b->set_localization_matrix(translation(-6, 0, 0));
    EXPECT_EQ(b->globalization_matrix() * vector(), vector(6, 0, 0));
}

TEST_F(model_base_test, visibility_is_recorded_and_expansion_is_not)
{
    model* a = add_group("a", root());
    hist().clear();
    model_event_log log;
    a->set_visible(false);
    // The repeated call has no effect: the log below holds one "a visible" and the history one
    // record.
    a->set_visible(false);
    a->set_expand(false);
    EXPECT_EQ(log.events, (std::vector<std::string>{"a visible", "a expand"}));
    ASSERT_EQ(hist().count(), 1);
    // Expansion sends its event but leaves no record, so one undo restores visibility and a stays
    // collapsed.
    hist().undo();
    EXPECT_TRUE(a->visible());
    EXPECT_FALSE(a->expand());
}

// One change travels two ways: to listeners of the class-wide signal and, because the model is in
// the document, to listeners of the document.
TEST_F(model_base_test, property_events_reach_the_class_wide_signal_and_the_document)
{
    model* a = add_group("a", root());
    model_event_log log;
    std::vector<std::string> relayed;
    boost::signals2::scoped_connection c =
        doc().data_property_changed.connect([&](property_event_args e) { relayed.push_back(e.name()); });
    a->set_name("renamed");
    EXPECT_EQ(log.events, std::vector<std::string>{"renamed name"});
    EXPECT_EQ(relayed, std::vector<std::string>{"name"});
}

// The class-wide listener comes first in each case. The model's own listeners and the document
// follow in the order in which they were connected to the model, and the two halves of the test
// swap that order.
TEST_F(model_base_test, the_class_wide_signal_hears_first_whenever_the_model_got_its_listeners)
{
    std::vector<std::string> heard;
    const boost::signals2::scoped_connection class_wide =
        model::model_property_changed.connect([&](property_event_args) { heard.push_back("class"); });
    const boost::signals2::scoped_connection relay =
        doc().data_property_changed.connect([&](property_event_args) { heard.push_back("document"); });
    // who is captured by value because the handler outlives this call, while heard is the test's
    // own vector and is shared by reference.
    const auto listen = [&](model& m, const std::string& who) {
        return boost::signals2::scoped_connection(
            m.property_changed.connect([&heard, who](property_event_args) { heard.push_back(who); }));
    };

    // The own listener is connected before add_data ties the model to the document, so "own" is
    // heard before "document".
    auto* free_first = new group_model();
    const auto before = listen(*free_first, "own");
    doc().add_data(free_first);
    free_first->set_visible(false);
    EXPECT_EQ(heard, (std::vector<std::string>{"class", "own", "document"}));

    model* listened_later = add_group("later", root());
    heard.clear();
    listened_later->set_visible(false);
    // Here the model joined the document first, inside add_group, so the listener added now is
    // heard after the document.
    const auto after = listen(*listened_later, "own");
    listened_later->set_visible(true);
    EXPECT_EQ(heard, (std::vector<std::string>{"class", "document", "class", "document", "own"}));
}

TEST_F(model_base_test, the_children_signal_is_made_by_its_first_listener_and_serves_the_plain_signal_type)
{
    model* a = add_group("a", root());
    EXPECT_EQ(a->children_changed.num_slots(), 0u);
    add_group("first", a);  // nobody listens: nothing to tell
    // Binding to the plain signal type must lead to the same signal the model fires. The
    // connection made through it is then counted by num_slots and hears "second", but not "first",
    // which was added earlier.
    collection_signal<model*>& plain = a->children_changed;
    std::vector<std::string> added;
    const boost::signals2::scoped_connection c = plain.connect(
        [&](const collection_changed_args<model*>& e) { added.push_back(item_name(e.changes().at(0).item)); });
    EXPECT_EQ(a->children_changed.num_slots(), 1u);
    add_group("second", a);
    EXPECT_EQ(added, std::vector<std::string>{"second"});
}

TEST_F(model_base_test, a_class_wide_listener_that_takes_the_model_out_cuts_the_document_off_from_that_event)
{
    model* a = add_group("a", root());
    std::vector<std::string> relayed;
    const boost::signals2::scoped_connection relay =
        doc().data_property_changed.connect([&](property_event_args e) { relayed.push_back(e.name()); });
    // Declared apart from its assignment because the handler refers to it in order to disconnect
    // itself.
    boost::signals2::scoped_connection remover;
    remover = model::model_property_changed.connect([&](property_event_args e) {
        if (e.name() != "visible") return;
        // Disconnecting first keeps the handler from running again for events that follow from the
        // removal.
        remover.disconnect();
        doc().remove_data(a);
    });
    a->set_visible(false);
    EXPECT_FALSE(a->is_in_document());
    // The document was connected when the event began, but the removal happened before its turn,
    // so it must not hear about a model it no longer holds.
    EXPECT_TRUE(relayed.empty());
}

// name both labels the case and selects the models in the test body; index matters for
// "bad_index", and message is the exact error text.
struct insert_error_case {
    const char* name;
    int index;
    const char* message;
};

// GoogleTest finds this function by argument-dependent lookup and prints the case name instead of
// the raw bytes of the struct.
void PrintTo(const insert_error_case& c, std::ostream* os)
{
    *os << c.name;
}

class insert_child_error_test : public model_test, public ::testing::WithParamInterface<insert_error_case> {};

TEST_P(insert_child_error_test, refuses_and_changes_nothing)
{
    // a, b in the tree; f holds g in a free subtree; h is free and not in the document.
    group_model* a = add_group("a", root());
    add_group("b", a);
    auto* f = new group_model();
    auto* g = new group_model();
    doc().add_data(f);
    doc().add_data(g);
    // Linking g below f while f has no parent makes a subtree that is in the document but not
    // reachable from the root.
    f->add_child(g);
    group_model h;
    const std::string name = GetParam().name;
    model* target = a;
    model* child = nullptr;
    if (name == "tree_model") child = a->first_child();
    if (name == "root") child = root();
    if (name == "in_a_free_subtree") child = g;
    // f has no parent, so it passes as a model not yet inserted, and the refusal must come from
    // the check against cycles. The same holds for the next case, where f would go below its own
    // child g.
    if (name == "itself") target = child = f;
    if (name == "its_ancestor") target = g, child = f;
    // Both cases pass the model outside the document. As "bad_index" expects out_of_range, the
    // index has to be checked before membership.
    if (name == "not_in_document" || name == "bad_index") child = &h;
    // Taken after the setup, so the comparison at the end covers the refused call alone.
    const std::string before = tree_dump();
    hist().clear();
    if (name == "bad_index")
        EXPECT_THROW_MESSAGE(target->insert_child(GetParam().index, child), std::out_of_range, GetParam().message);
    else
        EXPECT_THROW_MESSAGE(target->insert_child(GetParam().index, child), std::invalid_argument,
                             GetParam().message);
    EXPECT_EQ(tree_dump(), before);
    // The dump walks from the root and does not show the link between f and g, so that link is
    // checked by itself.
    EXPECT_EQ(g->parent(), f);
    EXPECT_EQ(hist().count(), 0);
}

// The names are compared as strings in the test body, so a renamed case must be renamed there too;
// otherwise child stays null. In "bad_index", a has the single child b, so index 2 lies beyond the
// place after the last child.
INSTANTIATE_TEST_SUITE_P(
    cases, insert_child_error_test,
    ::testing::Values(insert_error_case{"bad_index", 2, "invalid index"},
                      insert_error_case{"tree_model", 0, "already inserted model"},
                      insert_error_case{"root", 0, "already inserted model"},
                      insert_error_case{"in_a_free_subtree", 0, "already inserted model"},
                      insert_error_case{"itself", 0, "this is a descendant of the given model"},
                      insert_error_case{"its_ancestor", 0, "this is a descendant of the given model"},
                      insert_error_case{"not_in_document", 0, "a model not added to the document"}),
    [](const ::testing::TestParamInfo<insert_error_case>& info) { return std::string(info.param.name); });

TEST_F(model_base_test, inserting_links_siblings_and_fires_the_parent_then_the_tree)
{
    model* a = add_group("a", root());
    model* c = add_group("c", root());
    auto* b = new group_model();
    b->set_name("b");
    doc().add_data(b);
    tree_log log(root());
    // Index 1 puts b between a and c, so both neighbours must be relinked while the parent's first
    // and last child stay as they are.
    root()->insert_child(1, b);
    EXPECT_EQ(child_names(root()), "a b c");
    EXPECT_EQ(b->prev_sibling(), a);
    EXPECT_EQ(b->next_sibling(), c);
    EXPECT_EQ(a->next_sibling(), b);
    EXPECT_EQ(c->prev_sibling(), b);
    EXPECT_EQ(root()->first_child(), a);
    EXPECT_EQ(root()->last_child(), c);
    EXPECT_EQ(log.own, std::vector<std::string>{"b 1 -1"});
    EXPECT_EQ(log.tree, std::vector<std::string>{"b 1 -1"});
}

TEST_F(model_base_test, inserting_keeps_the_global_placement_and_undo_frees_the_model_as_it_was)
{
    model* parent = add_group("parent", root(), translation(10, 0, 0));
    auto* m = new group_model();
    // Set before the model joins the document, so this matrix is the free state that undo has to
    // come back to.
    m->set_transform_matrix(translation(3, 0, 0));
    doc().add_data(m);
    hist().clear();
    parent->add_child(m);
    // The parent stands at 10 and the model must stay at 3, so its local x becomes 3 - 10 = -7.
    EXPECT_EQ(m->transform_matrix() * vector(), vector(-7, 0, 0));
    EXPECT_EQ(m->globalization_matrix() * vector(), vector(3, 0, 0));
    // Linking leaves two records, with the tree link at index 1, which is why it takes two undos
    // and two redos below.
    ASSERT_EQ(hist().count(), 2);
    EXPECT_EQ(hist().memento_at(1)->description(), "insert to the model tree id:" + std::to_string(m->id()));
    const matrix linked = m->transform_matrix();

    hist().undo();
    hist().undo();
    EXPECT_EQ(m->parent(), nullptr);
    EXPECT_EQ(m->transform_matrix(), translation(3, 0, 0));
    hist().redo();
    hist().redo();
    EXPECT_EQ(m->parent(), parent);
    // Compared with the matrix saved after linking: redo must restore the same values, not values
    // that are merely close.
    EXPECT_EQ(m->transform_matrix(), linked);
}

// Children linked one after another, to parents whose global matrices differ
// only slightly, by the sign of a zero, or change between the links: each child's
// local matrix is its free one converted by the inverse of its own parent's
// global matrix, bit for bit.
TEST_F(model_base_test, each_linked_child_is_converted_by_the_inverse_of_its_own_parent)
{
    matrix turned;
    turned.rotate(vector(1.0f, 2.0f, 0.5f), 33.0f);
    turned.translate(vector(4.0f, -1.0f, 2.5f));
    matrix nudged = turned;
    // Moves one element to the next representable float, the smallest difference an inverse taken
    // from the wrong parent could hide behind.
    nudged(0, 3) = std::nextafter(nudged(0, 3), 100.0f);
    matrix negative_zero = translation(2, 0, 0);
    // -0.0f compares equal to 0.0f although the bits differ, so a test for float equality alone
    // could not tell d's matrix from c's.
    negative_zero(1, 3) = -0.0f;
    model* a = add_group("a", root(), turned);
    model* b = add_group("b", root(), nudged);
    model* c = add_group("c", root(), translation(2, 0, 0));
    model* d = add_group("d", root(), negative_zero);
    // Not linked to the root, so parents outside the tree are covered as well.
    model* free_parent = new group_model();
    free_parent->set_transform_matrix(scaling(3.0f));
    doc().add_data(free_parent);
    struct link {
        model* parent;
        // Set as the parent's local matrix before the link, unless the identity.
        matrix parent_local;
    };
    // The order matters. a comes twice in a row, then alternates with b; c and d follow each
    // other; later a gets a new matrix between links. An inverse carried over from an earlier link
    // would show up at one of these changes.
    const std::vector<link> links{
        {a, matrix()}, {a, matrix()}, {b, matrix()}, {a, matrix()}, {c, matrix()}, {d, matrix()},
        {c, matrix()}, {root(), matrix()}, {free_parent, matrix()}, {free_parent, matrix()},
        {a, translation(0, 5, 0)}, {a, matrix()}, {b, matrix()},
    };
    int n = 0;
    for (const link& l : links) {
        // The identity means "leave the parent alone", so the entry after the translation of a
        // still uses that translated matrix.
        if (l.parent_local != matrix()) l.parent->set_transform_matrix(l.parent_local);
        auto* child = new group_model();
        matrix free;
        // Turn and offset depend on n, so each child has its own free matrix and a result left
        // from the previous link cannot pass.
        free.rotate(vector(0.0f, 1.0f, 1.0f), 7.0f * static_cast<float>(n));
        free.translate(vector(static_cast<float>(n), 1.0f, -2.0f));
        child->set_transform_matrix(free);
        doc().add_data(child);
        // Computed before the link but after the parent's matrix was set. The exact comparison
        // needs the same operations in the same order: invert the parent, then multiply by the
        // free matrix.
        const matrix expected = l.parent->globalization_matrix().get_inverted() * free;
        l.parent->add_child(child);
        EXPECT_EQ(child->transform_matrix(), expected) << "link " << n;
        ++n;
    }
}

TEST_F(model_base_test, removing_keeps_the_global_placement)
{
    model* parent = add_group("parent", root(), translation(10, 0, 0));
    model* a = add_group("a", parent);
    model* b = add_group("b", parent, translation(1, 0, 0));
    model* c = add_group("c", parent);
    tree_log log(parent);
    // Taking out the middle child must join its neighbours to each other and clear b's own links,
    // so that b keeps no way back into the tree.
    parent->remove_child(b);
    EXPECT_EQ(child_names(parent), "a c");
    EXPECT_EQ(a->next_sibling(), c);
    EXPECT_EQ(c->prev_sibling(), a);
    EXPECT_EQ(b->parent(), nullptr);
    EXPECT_EQ(b->prev_sibling(), nullptr);
    EXPECT_EQ(b->next_sibling(), nullptr);
    // Without the parent's 10 the local matrix has to carry the whole placement: 10 + 1 = 11.
    EXPECT_EQ(b->transform_matrix() * vector(), vector(11, 0, 0));
    EXPECT_EQ(log.own, std::vector<std::string>{"b -1 1"});
    // b is now free, so a second removal is refused, as is a null pointer.
    EXPECT_THROW_MESSAGE(parent->remove_child(b), std::invalid_argument, "not a child of this model");
    EXPECT_THROW_MESSAGE(parent->remove_child(nullptr), std::invalid_argument, "not a child of this model");
}

// One record serves both directions: undo links the model again and redo takes it out again.
TEST_F(model_base_test, a_removal_record_toggles_and_describes_itself)
{
    model* a = add_group("a", root());
    hist().clear();
    root()->remove_child(a);
    ASSERT_EQ(hist().count(), 1);
    EXPECT_EQ(hist().memento_at(0)->description(), "remove from the model tree id:" + std::to_string(a->id()));
    hist().undo();
    EXPECT_EQ(a->parent(), root());
    hist().redo();
    EXPECT_EQ(a->parent(), nullptr);
}

TEST_F(model_base_test, reset_matrix_keeps_every_descendant_in_place)
{
    model* a = add_group("a", root(), translation(1, 2, 3));
    matrix turn;
    turn.rotate_xy(30);
    // Rotation and scaling together make sure that the whole matrix is carried over, not just the
    // translation.
    model* b = add_group("b", a, turn * scaling(2));
    model* c = add_group("c", b, translation(0, 5, 0));
    const matrix global_b = b->globalization_matrix();
    const matrix global_c = c->globalization_matrix();
    // a moves to the origin, so what it contributed must pass into its child's local matrix for b
    // and c to stay where they are.
    a->reset_matrix();
    EXPECT_EQ(a->globalization_matrix(), matrix());
    for (int i = 0; i < 16; ++i) {
        // A tolerance is needed because the placement is multiplied anew from changed local
        // matrices and may round differently.
        EXPECT_NEAR(b->globalization_matrix().data()[i], global_b.data()[i], 1e-5f);
        EXPECT_NEAR(c->globalization_matrix().data()[i], global_c.data()[i], 1e-5f);
    }
}

// root { a { a1, a2 { a21 } }, b }
class model_walk_test : public model_test {
protected:
    // Gives each test the same six models, counting the root. a21 sits three levels down and b
    // follows the whole subtree of a, which separates walks that enter descendants from those that
    // skip them.
    void SetUp() override
    {
        model_test::SetUp();
        a = add_group("a", root());
        a1 = add_group("a1", a);
        a2 = add_group("a2", a);
        a21 = add_group("a21", a2);
        b = add_group("b", root());
    }
    static std::string names(const std::vector<model*>& list)
    {
        std::string text;
        for (const model* m : list) text += (text.empty() ? "" : " ") + item_name(m);
        return text;
    }
    model* a = nullptr;
    model* a1 = nullptr;
    model* a2 = nullptr;
    model* a21 = nullptr;
    model* b = nullptr;
};

TEST_F(model_walk_test, depth_first_walks_go_both_ways_and_stop_at_the_ends)
{
    EXPECT_EQ(names(model::all()), "root a a1 a2 a21 b");
    EXPECT_EQ(model::count(), 6);
    std::vector<model*> backwards;
    // prev() is the exact reverse of next(): from b it goes to the deepest last descendant of a,
    // which is a21, and not to a itself.
    for (model* m = b; m; m = m->prev()) backwards.push_back(m);
    EXPECT_EQ(names(backwards), "b a21 a2 a1 a root");
    EXPECT_EQ(b->next(), nullptr);
    EXPECT_EQ(root()->prev(), nullptr);
    EXPECT_EQ(a->next_except_descendants(), b);
    // a21 has no next sibling, and neither has its parent a2, so the walk climbs to a and takes
    // a's sibling b.
    EXPECT_EQ(a21->next_except_descendants(), b);
}

TEST_F(model_walk_test, subtree_queries_stay_inside_the_subtree)
{
    EXPECT_EQ(names(a->descendants()), "a1 a2 a21");
    // A plain next() would go on from a21 to b; the walk bound to a has to end here instead.
    EXPECT_EQ(a->next_descendant(a21), nullptr);
    EXPECT_EQ(a->next_descendant(a1), a2);
    EXPECT_EQ(names(a21->ancestors()), "a2 a root");
    EXPECT_TRUE(a21->is_descendant_of(a));
    // A model does not count as its own descendant.
    EXPECT_FALSE(a->is_descendant_of(a));
    EXPECT_TRUE(a->is_ancestor_of(a21));
    EXPECT_FALSE(b->is_ancestor_of(a21));
    EXPECT_EQ(a->child_index_of(a2), 1);
    // b is a child of the root, not of a, and gets -1 instead of an error.
    EXPECT_EQ(a->child_index_of(b), -1);
    EXPECT_THROW_MESSAGE(a->next_descendant(nullptr), std::invalid_argument, "null descendant");
}

TEST_F(model_walk_test, selection_lists_follow_the_tree)
{
    EXPECT_EQ(model::first_selection(), nullptr);
    // With nothing selected the main selection falls back to the root, whereas first_selection
    // gives null.
    EXPECT_EQ(model::main_selection(), root());
    a->set_select(true);
    a2->set_select(true);
    b->set_select(true);
    EXPECT_EQ(names(model::selections()), "a a2 b");
    // a2 is left out because its ancestor a is selected; an action that moves whole subtrees would
    // otherwise reach it twice.
    EXPECT_EQ(names(model::selections_except_descendants()), "a b");
    // a1 and a21 come in through their selected ancestors, and a2, selected both directly and
    // through a, is still listed once.
    EXPECT_EQ(names(model::selections_with_descendants()), "a a1 a2 a21 b");
    EXPECT_EQ(a->next_selection(), a2);
    EXPECT_EQ(a->next_selection_except_descendants(), b);
    EXPECT_EQ(model::main_selection(), a);
    EXPECT_TRUE(a21->ancestor_select());
    EXPECT_FALSE(root()->ancestor_select());
}

// Hiding a2 reaches a21 through the ancestor check and leaves its sibling a1 alone.
TEST_F(model_walk_test, an_invisible_ancestor_hides_the_subtree)
{
    a2->set_visible(false);
    EXPECT_FALSE(a21->ancestor_visible());
    EXPECT_TRUE(a1->ancestor_visible());
}

TEST_F(model_base_test, the_box_of_models_unites_the_models_with_elements)
{
    add_group("g", root());
    // A group without elements must not add its origin to the box, so the result equals an empty
    // box.
    EXPECT_EQ(bounding_box_of_models(), bounding_box());
    add_elements("e", root(), {-2, 1});
    add_elements("f", root(), {4});
    // The elements lie at -2 and 1 in one model and at 4 in the other, so the united box runs from
    // -2 to 4.
    const bounding_box box = bounding_box_of_models();
    EXPECT_EQ(box.min_x, -2.0f);
    EXPECT_EQ(box.max_x, 4.0f);
}

TEST_F(model_base_test, taking_a_linked_model_out_of_the_document_unlinks_it_first)
{
    model* a = add_group("a", root(), translation(1, 0, 0));
    hist().clear();
    {
        // Unlinking and leaving the document are put into one group, so that the single undo below
        // reverts both. The scope has to close before that undo.
        history_grouping_scope group("remove");
        doc().remove_data(a);
    }
    EXPECT_EQ(a->parent(), nullptr);
    EXPECT_EQ(root()->child_count(), 0);
    hist().undo();
    EXPECT_TRUE(doc().contains(a));
    EXPECT_EQ(a->parent(), root());
    EXPECT_EQ(a->transform_matrix(), translation(1, 0, 0));
}

TEST_F(model_base_test, clearing_the_document_unlinks_every_model_before_deleting_it)
{
    model* a = add_group("a", root());
    add_group("a1", a);
    add_group("b", root());
    tree_log log(root());
    doc().clear_data();
    EXPECT_EQ(root()->child_count(), 0);
    // Last first, so no removal moves the children after it.
    EXPECT_EQ(log.own, (std::vector<std::string>{"b -1 1", "a -1 0"}));
}

// The root stays while its children go: unlinking them is part of emptying the
// document, which is no edit and leaves no undo step behind (nor one that would
// point at the deleted models).
TEST_F(model_base_test, clearing_the_document_records_nothing_and_leaves_it_unmodified)
{
    model* a = add_group("a", root());
    add_group("a1", a);
    add_group("b", root());
    hist().clear();
    // Leaves a record in place, so that the count of zero at the end really comes from clear_data.
    a->set_name("renamed");
    ASSERT_EQ(hist().count(), 1);
    // Reset after the rename, so the flag checked below can only have been set by clear_data.
    doc().set_modified(false);
    doc().clear_data();
    EXPECT_EQ(hist().count(), 0);
    EXPECT_FALSE(doc().is_modified());
}

TEST_F(model_base_test, deleting_a_parent_leaves_its_children_free_instead_of_dangling)
{
    auto* parent = new group_model();
    parent->set_transform_matrix(translation(2, 0, 0));
    doc().add_data(parent);
    model* child = add_group("child", parent, translation(1, 0, 0));
    {
        history_suspend_scope suspended;  // no record takes the parent over
        doc().remove_data(parent);
    }
    // With no record holding the parent, the test owns it and has to delete it. The child must
    // already be free of it by now.
    delete parent;
    EXPECT_EQ(child->parent(), nullptr);
    // The child takes over the placement it had below its parent: 2 + 1 = 3. Linking it to the
    // root afterwards must not move it.
    EXPECT_EQ(child->transform_matrix() * vector(), vector(3, 0, 0));
    root()->add_child(child);
    EXPECT_EQ(child->globalization_matrix() * vector(), vector(3, 0, 0));
}

// A file is read from the bottom up: each model is linked below a parent that has no
// parent yet. With a different turn at every level no product rounds the same, so
// every link used to work out the whole chain below it again.
TEST_F(model_base_test, a_turned_chain_linked_from_the_bottom_up_works_out_each_matrix_once_and_undoes_bit_for_bit)
{
    constexpr int length = 300;
    std::vector<model*> chain;
    for (int i = 0; i < length; ++i) {
        auto* g = new group_model();
        g->set_name("c" + std::to_string(i));
        matrix m;
        // The axis repeats every 7 models and the angle every 23, so a pair of both returns only
        // after 161 models and neighbours in the chain differ.
        m.rotate(vector(1.0f, 0.3f * static_cast<float>(i % 7), 0.5f), 17.0f + static_cast<float>(i % 23));
        m.translate(vector(0.0f, 0.0f, 0.25f * static_cast<float>(i)));
        g->set_transform_matrix(m);
        doc().add_data(g);
        chain.push_back(g);
    }
    // The global matrices while each model is still free. Linking has to keep them within
    // rounding, and undo has to restore them exactly.
    std::vector<matrix> placed;
    for (const model* m : chain) placed.push_back(m->globalization_matrix());
    hist().clear();

    // Connected after the chain is set up, so only events from the linking are counted.
    const model_event_log log;
    // Starts at the deepest pair and ends with i = 1, so chain[i - 1] stays in range and the
    // unsigned counter does not wrap.
    for (std::size_t i = chain.size() - 1; i > 0; --i) chain[i - 1]->add_child(chain[i]);
    // Asked below a free model, and then linked into the tree.
    const matrix deepest_free = chain.back()->globalization_matrix();
    root()->add_child(chain.front());
    EXPECT_EQ(chain.back()->globalization_matrix(), deepest_free);

    // Each model's global matrix changes once, not once for every level above it.
    const auto global_changes = std::count_if(log.events.begin(), log.events.end(), [](const std::string& e) {
        // The text compared is 17 characters long, including the space, and the size test makes
        // sure a model name stands before it.
        return e.size() > 17 && e.compare(e.size() - 17, 17, " globalize_matrix") == 0;
    });
    EXPECT_LE(global_changes, length);
    for (std::size_t i = 0; i < chain.size(); ++i) {
        const model* m = chain[i];
        const matrix above = i == 0 ? root()->globalization_matrix() : chain[i - 1]->globalization_matrix();
        // Exact, because the global matrix has to be the very product of the parent's global and
        // the own local matrix. The comparison with the old placement below has a tolerance, since
        // the local matrix went through an inverse.
        ASSERT_EQ(m->globalization_matrix(), above * m->transform_matrix()) << i;
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c) ASSERT_NEAR(m->globalization_matrix()(r, c), placed[i](r, c), 1e-3f) << i;
    }

    const std::string linked = tree_dump();
    // index() counts from zero, so an index of 9 means ten steps to undo.
    const int steps = hist().index() + 1;
    for (int i = 0; i < steps; ++i) ASSERT_TRUE(hist().undo());
    EXPECT_EQ(root()->child_count(), 0);
    for (std::size_t i = 0; i < chain.size(); ++i) {
        EXPECT_EQ(chain[i]->parent(), nullptr);
        EXPECT_EQ(chain[i]->globalization_matrix(), placed[i]) << i;
    }
    for (int i = 0; i < steps; ++i) ASSERT_TRUE(hist().redo());
    // The dump holds the bits of each matrix, so redo has to reproduce the linked tree without any
    // rounding difference.
    EXPECT_EQ(tree_dump(), linked);
}

TEST_F(model_base_test, the_edit_bracket_sets_and_clears_the_flag)
{
    model* a = add_group("a", root());
    a->begin_edit();
    EXPECT_TRUE(a->is_being_edited());
    a->end_edit();
    EXPECT_FALSE(a->is_being_edited());
}

} // namespace
} // namespace pelarn::test
