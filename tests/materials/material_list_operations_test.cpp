// The selection operations of the document's item lists: select only, copy, delete
// and move the selected elements, each one undo step named after the element class;
// a deleted texture source leaves no layer pointing at it.
#include <gtest/gtest.h>

#include "materials/materials_test.h"
#include "materials/normal_material.h"
#include "materials/texture.h"

namespace pelarn::test {
namespace {

// Items stay reachable through the vector that add_materials returns, while listing() reads the
// shared list, so a test can tell an object from its place in the list. Because names are single
// letters, an expected string such as "a b* c " states both order and selection.
class material_list_operations_test : public materials_test {
protected:
    // Materials named a, b, c, ... in the document and the list, outside the history.
    std::vector<material*> add_materials(const std::string& names)
    {
        // The result keeps the order of the letters, so items[0] is "a" whatever the list does
        // later.
        std::vector<material*> added;
        {
            // Adding to the document and to the list would otherwise be recorded. The inner block
            // ends the suspension before the history is cleared.
            const history_suspend_scope quiet;
            for (char c : names) {
                auto* m = new normal_material();
                m->set_name(std::string(1, c));
                doc().add_data(m);
                materials().push_back(m);
                added.push_back(m);
            }
        }
        // Starts the count at zero, so that hist().count() in a test measures the operation under
        // test alone.
        hist().clear();
        return added;
    }

    // The names in list order, selected ones marked with '*'.
    static std::string listing()
    {
        // A space follows each name, the last one too, so expected strings end in a space. An
        // empty list gives an empty string.
        std::string text;
        for (material* m : materials()) text += m->name() + (m->select() ? "*" : "") + " ";
        return text;
    }

    static void select(const std::vector<material*>& items, const std::string& which)
    {
        // Sets the flag both ways: an item whose name is not in the string is deselected, and ""
        // clears the selection of named items.
        for (material* m : items) m->set_select(which.find(m->name()) != std::string::npos);
    }
};

TEST_F(material_list_operations_test, select_only_and_the_selection_queries)
{
    auto items = add_materials("abc");
    // A value that is no valid index, so a write by first_selected would show.
    int index = -7;
    EXPECT_EQ(materials().first_selected(&index), nullptr);
    EXPECT_EQ(index, -7) << "written only when one is found";
    select(items, "ac");
    EXPECT_EQ(materials().first_selected(&index), items[0]);
    EXPECT_EQ(index, 0);
    EXPECT_EQ(materials().selected(), (std::vector<material*>{items[0], items[2]}));
    // a and c were selected before this call, so the listing below also proves that they lose
    // their selection.
    materials().select_only(items[1]);
    EXPECT_EQ(listing(), "a b* c ");
    EXPECT_EQ(hist().count(), 0) << "selections are not recorded";
}

TEST_F(material_list_operations_test, copy_puts_each_copy_after_its_original_as_one_step)
{
    auto items = add_materials("abc");
    select(items, "ac");
    materials().copy_selected();
    // The copies take over the selection and the originals lose it: the copy of a lands at index 1
    // and the copy of c at the end.
    EXPECT_EQ(listing(), "a a* b c c* ");
    ASSERT_EQ(hist().count(), 1);
    EXPECT_EQ(hist().memento_at(0)->description(), "copy selected elements (class pelarn::material)");
    // Three originals and two copies: copying adds to the document as well as to the list.
    EXPECT_EQ(static_cast<int>(items_of_document<material>().size()), 5);
    hist().undo();
    EXPECT_EQ(listing(), "a b c ") << "selections are not restored";
    EXPECT_EQ(static_cast<int>(items_of_document<material>().size()), 3);
}

TEST_F(material_list_operations_test, copy_and_delete_with_nothing_selected_leave_no_step)
{
    // New materials start unselected, so both calls below meet an empty selection.
    add_materials("ab");
    materials().copy_selected();
    materials().delete_selected();
    EXPECT_EQ(hist().count(), 0);
    EXPECT_EQ(listing(), "a b ");
}

TEST_F(material_list_operations_test, delete_takes_the_selected_out_of_list_and_document)
{
    auto items = add_materials("abc");
    select(items, "ac");
    materials().delete_selected();
    EXPECT_EQ(listing(), "b ");
    EXPECT_EQ(items_of_document<material>(), (std::vector<material*>{items[1]}));
    ASSERT_EQ(hist().count(), 1);
    EXPECT_EQ(hist().memento_at(0)->description(), "delete selected elements (class pelarn::material)");
    hist().undo();
    // Undo brings the same objects back to places 0 and 2 with their flags still set, because
    // deleting did not clear them.
    EXPECT_EQ(listing(), "a* b c* ");
}

// One move: the letters to select, the target place, the listing afterwards and the number of undo
// steps expected. The place counts in the list as it was before the move, so 4 means behind the
// last of four items, and for "ac" with 3 both land in front of d.
struct move_case {
    const char* selected;
    int index;
    const char* after;
    int steps;
};

class material_list_move_test : public material_list_operations_test,
                                public ::testing::WithParamInterface<move_case> {};

TEST_P(material_list_move_test, moves_the_selection_together_in_its_order)
{
    const move_case& c = GetParam();
    auto items = add_materials("abcd");
    select(items, c.selected);
    {
        // The step takes its name from this group, so the scope must close before the history is
        // examined. A group in which nothing was moved leaves no step.
        const history_grouping_scope group("Move an item (" + element_pointer_text<material>() + ")");
        materials().move_selected(c.index);
    }
    EXPECT_EQ(listing(), c.after);
    EXPECT_EQ(hist().count(), c.steps);
    // Without a step there is no memento to name and nothing to undo.
    if (c.steps == 0) return;
    EXPECT_EQ(hist().memento_at(0)->description(), "Move an item (class pelarn::material *)");
    hist().undo();
    // The selection is not part of the step, so it is cleared to compare the order alone.
    select(items, "");
    EXPECT_EQ(listing(), "a b c d ");
}

INSTANTIATE_TEST_SUITE_P(cases, material_list_move_test,
                         ::testing::Values(move_case{"bd", 0, "b* d* a c ", 1},  // to the front
                                           move_case{"ab", 4, "c d a* b* ", 1},  // to the end
                                           move_case{"ac", 3, "b a* c* d ", 1},  // among themselves
                                           move_case{"b", 1, "a b* c d ", 0},    // onto its own place
                                           move_case{"b", 2, "a b* c d ", 0},    // onto the next place
                                           move_case{"", 0, "a b c d ", 0}));    // nothing selected

TEST_F(material_list_operations_test, deleting_a_source_clears_the_layers_using_it_in_the_same_step)
{
    auto* source = new fake_positional_source();
    auto* layer = new texture();
    {
        const history_suspend_scope quiet;
        doc().add_data(source);
        sources().push_back(source);
        doc().add_data(layer);
        // The layer refers to the source without belonging to a material, so the deletion has to
        // find it through the document.
        layer->set_source(source);
    }
    hist().clear();
    sources().select_only(source);
    sources().delete_selected();
    EXPECT_EQ(layer->source(), nullptr);
    ASSERT_EQ(hist().count(), 1);
    // One undo must restore both the source's place in the list and the layer's pointer to it.
    hist().undo();
    EXPECT_EQ(layer->source(), source);
    EXPECT_EQ(sources().index_of(source), 0);
    hist().redo();
    EXPECT_EQ(layer->source(), nullptr);
    // The removal record owns the source now; dropping it must leave nothing behind.
    hist().clear();
    EXPECT_EQ(layer->source(), nullptr);
    // A layer without a source still has to supply a valid picture.
    EXPECT_TRUE(layer->thumbnail().IsOk());
}

} // namespace
} // namespace pelarn::test
