/*
 * Runs the two registered item lists through recorded edits, repeated registration and a save. One
 * template drives the same edit sequence on both lists and compares their contents after undo and
 * redo, so materials and texture sources are held to the same behaviour. Items go into the
 * document before they go into a list, and the history is cleared in between so that the list
 * edits alone are counted.
 */
#include "materials/material_lists.h"

#include <gtest/gtest.h>

#include "core/static_object_registry.h"
#include "materials/materials_test.h"
#include "materials/normal_material.h"
#include "materials/proc_textures/check_texture.h"
#include "materials/texture_image.h"

namespace pelarn::test {
namespace {

class material_lists_test : public materials_test {
protected:
    // Push, insert and erase on one list, each one undo step, undone and redone in turn.
    template <class Item>
    void check_list_operations_undo_and_redo(document_data_list_of<Item>& list, Item* a, Item* b, Item* c)
    {
        using iterator = typename observable_list<Item>::iterator;
        // Copies the pointers, so the comparisons check that undo and redo bring back the same
        // objects, not equal ones.
        const auto contents = [&list] {
            std::vector<Item*> v;
            for (Item* i : list) v.push_back(i);
            return v;
        };
        // The callers' add_data calls may have left steps, which would upset the count of four.
        hist().clear();
        list.push_back(a);
        list.push_back(b);
        // The list grows from {a, b} to {c, a, b}; erasing index 1 then takes out a and leaves {c,
        // b}.
        list.insert(iterator(&list, 0), c);
        list.erase(iterator(&list, 1));
        EXPECT_EQ(hist().count(), 4);
        EXPECT_EQ(contents(), (std::vector<Item*>{c, b}));

        hist().undo();
        EXPECT_EQ(contents(), (std::vector<Item*>{c, a, b}));
        hist().undo();
        EXPECT_EQ(contents(), (std::vector<Item*>{a, b}));
        // These two undo the pushes of b and then a.
        hist().undo();
        hist().undo();
        EXPECT_EQ(contents(), (std::vector<Item*>{}));
        for (int i = 0; i < 4; ++i) hist().redo();
        EXPECT_EQ(contents(), (std::vector<Item*>{c, b}));
    }
};

TEST_F(material_lists_test, are_registered_by_name_materials_first_and_only_once)
{
    material_list* materials_before = find_material_list();
    texture_source_list* sources_before = find_texture_source_list();
    ASSERT_NE(materials_before, nullptr);
    ASSERT_NE(sources_before, nullptr);
    EXPECT_EQ(materials_before->name(), "material_list");
    EXPECT_EQ(sources_before->name(), "texture_source_list");

    std::vector<std::string> names;
    for (static_object* s : static_object_registry::instance().static_objects()) names.push_back(s->name());
    // Compares the whole registry, so a further static object or a changed order fails here too.
    EXPECT_EQ(names, (std::vector<std::string>{"material_list", "texture_source_list"}));

    // SetUp has registered the lists already. A second call must keep the existing objects, since
    // replacing them would break pointers held elsewhere.
    register_material_lists();
    EXPECT_EQ(find_material_list(), materials_before);
    EXPECT_EQ(find_texture_source_list(), sources_before);
    EXPECT_EQ(static_object_registry::instance().static_objects().size(), 2u);
}

TEST_F(material_lists_test, material_list_operations_undo_and_redo)
{
    normal_material* a = new normal_material;
    normal_material* b = new normal_material;
    normal_material* c = new normal_material;
    for (auto* m : {a, b, c}) doc().add_data(m);
    // The element type is spelled out because the arguments are normal_material pointers while the
    // list holds material pointers.
    check_list_operations_undo_and_redo<material>(materials(), a, b, c);
}

TEST_F(material_lists_test, texture_source_list_operations_undo_and_redo)
{
    texture_source* a = new texture_image(fixture_path("rgb_4x2.png"));
    texture_source* b = new check_texture;
    texture_source* c = new texture_image;
    for (auto* s : {a, b, c}) doc().add_data(s);
    check_list_operations_undo_and_redo<texture_source>(sources(), a, b, c);
}

TEST_F(material_lists_test, keep_their_order_through_a_save)
{
    std::vector<std::string> names = {"first", "second", "third"};
    for (const std::string& n : names) {
        auto* m = new normal_material;
        m->set_name(n);
        doc().add_data(m);
        // Inserting at the front makes the list order the reverse of the order in the document, so
        // a reader that rebuilt the list from document order would fail.
        materials().insert(materials().begin(), m);
    }
    save_and_open();
    std::vector<std::string> loaded;
    for (material* m : materials()) loaded.push_back(m->name());
    EXPECT_EQ(loaded, (std::vector<std::string>{"third", "second", "first"}));
}

} // namespace
} // namespace pelarn::test
