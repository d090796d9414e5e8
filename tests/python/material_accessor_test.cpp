/*
 * Tests the material accessors by running Python scripts and comparing their printed output.
 * Texture layers need a source to show, so a small constant-colour source is defined in C++ and
 * offered to the scripts through new_test_source, together with a converter that turns it into an
 * accessor. The tests then cover the order of the material list, undoable values, layer indices,
 * sources that have died, and the document's added and removed hooks. Several of them depend on
 * how many undo steps a call records, so adding a statement to a script can change what a later
 * undo reaches.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/document.h"
#include "materials/material_lists.h"
#include "materials/texture_source.h"
#include "python/document_data_conversion.h"
#include "python/script_binding.h"
#include "python/script_integer_caster.h"
#include "python/script_test.h"

namespace pelarn::test {

// A plain grey source; scripts reach it as a `document_data` accessor named
// "test_source" through `new_test_source`.
class script_texture_source : public texture_source {
public:
    PELARN_DECLARE_TYPE();
    // Copies through the copy constructor, so the clone has the dynamic type script_texture_source
    // and not just the base type.
    script_texture_source* clone() const override { return new script_texture_source(*this); }
    bool uses_uv() const override { return false; }
    color_t<float> color_at_position(const vector&) const override { return {0.5f, 0.5f, 0.5f}; }
    color_t<float> color_at_uv(const uv&) const override { return {0.5f, 0.5f, 0.5f}; }
    // The colour is the same everywhere, so there is no slope to report: all three outputs get the
    // same default-constructed colour, whatever the position.
    void differential_at_position(const vector&, color_t<float>& dx, color_t<float>& dy,
                                  color_t<float>& dz) const override
    {
        dx = dy = dz = color_t<float>();
    }
    void differential_at_uv(const uv&, color_t<float>& du, color_t<float>& dv) const override
    {
        du = dv = color_t<float>();
    }
    wxImage thumbnail() const override { return wxImage(); }
    wxImage large_thumbnail() const override { return wxImage(); }
};

PELARN_REGISTER_TYPE(script_texture_source)

namespace material_accessor_test_detail {

// Registers the script function that makes a source. The source is named before it joins the
// document, and the script gets a proxy for it, not the object itself. Adding it is an undoable
// step, which a_dead_source_adds_no_layer uses to kill a source while the script still holds its
// proxy.
void export_test_source(pybind11::module_& m)
{
    py::script_def(m, "new_test_source", [](const std::string& name) {
        auto* source = new script_texture_source;
        source->set_name(name);
        document::instance().add_data(source);
        return py::document_data_proxy(source);
    });
}

// Both definitions work through static initialisation. The bool is never read; it exists so that
// its initialiser calls add_object_converter. The converter hands a script_texture_source to
// Python as a document_data_proxy, the same class that new_test_source returns.
PELARN_SCRIPT_REGISTRAR(api, 1901, export_test_source)
[[maybe_unused]] const bool test_source_converter_added = py::add_object_converter(
    "script_texture_source", &py::to_python_as<py::document_data_proxy, script_texture_source>);

} // namespace material_accessor_test_detail

namespace {

class material_accessor_test : public script_document_test {};

TEST_F(material_accessor_test, new_copy_move_and_delete_in_the_material_list)
{
    // A move target is a gap in the list as it stands before the move, so 3 is valid for three
    // materials: with c at the front, c.move(3) puts it after b and gives a, b, c. A copy lands
    // right behind its original, hence index 2 for the copy of b.
    const script_result r = run("import pelarn_api as P\n"
                                "M = P.material; h = P.get_history()\n"
                                "a, b, c = [P.normal_material.new() for i in range(3)]\n"
                                "a.name, b.name, c.name = 'a', 'b', 'c'\n"
                                "names = lambda: [x.name for x in M.all]\n"
                                "print(names(), M.first_selection, M.selections, type(a).__name__, a.select)\n"
                                "d = b.copy()\n"
                                "print(names(), M.all.index(d))\n"
                                "h.undo()\n"
                                "print(names(), d.is_alive)\n"
                                "c.move(0); print(names())\n"
                                "c.move(3); print(names())\n"
                                "try:\n"
                                "    c.move(-1)\n"
                                "except IndexError as e:\n"
                                "    print(str(e).endswith('invalid move index'))\n"
                                "b.select = True\n"
                                "print(M.first_selection.name, [x.name for x in M.selections])\n"
                                "b.delete(); print(names(), b.is_alive)\n"
                                "h.undo(); print(names(), b.is_alive)\n");
    // The last line is the subtle one: undoing the delete brings the name b back into the list,
    // yet the old accessor stays dead. A script has to fetch the material again from the list.
    EXPECT_EQ(r.out, "['a', 'b', 'c'] None [] normal_material False\n"
                     "['a', 'b', 'b', 'c'] 2\n"
                     "['a', 'b', 'c'] False\n"
                     "['c', 'a', 'b']\n"
                     "['a', 'b', 'c']\n"
                     "True\n"
                     "b ['b']\n"
                     "['a', 'c'] False\n"
                     "['a', 'b', 'c'] False\n")
        << r.err;
}

TEST_F(material_accessor_test, colours_and_amounts_are_undoable_and_finite)
{
    // Assigning a value a material already has records no step, so the first undo returns False.
    // The refused NaN and infinity must not record any either: exactly three undos follow the
    // three good assignments, and a stray step would leave diffuse at 0.25.
    const script_result r = run("import pelarn_api as P\n"
                                "m = P.normal_material.new(); h = P.get_history(); h.clear()\n"
                                "m.diffuse = m.diffuse\n"
                                "print(h.undo())\n"
                                "m.diffuse = 0.25; m.specular_color = P.color(1, 0, 0.5); m.refraction = 1.5\n"
                                "print(m.diffuse, m.specular_color, m.refraction)\n"
                                "errors = 0\n"
                                "for n, v in (('diffuse', float('nan')), ('radiance', float('inf')),\n"
                                "             ('backlight_color', P.color(0, float('nan'), 0))):\n"
                                "    try:\n"
                                "        setattr(m, n, v)\n"
                                "    except ValueError:\n"
                                "        errors += 1\n"
                                "print(errors, m.diffuse)\n"
                                "h.undo(); h.undo(); h.undo()\n"
                                "print(m.diffuse != 0.25, m.specular_color != P.color(1, 0, 0.5))\n");
    // The numbers 0.25, 0.5 and 1.5 are exact in binary floating point, so they print back
    // unchanged without rounding.
    EXPECT_EQ(r.out, "False\n0.25 (1, 0, 0.5) 1.5\n3 0.25\nTrue True\n") << r.err;
}

TEST_F(material_accessor_test, texture_layers_and_their_indices)
{
    // The script keeps x, the layer of 'grey', across the changes. It starts at index 0, is pushed
    // to 1 by the insert, and returns to 0 when move_texture(0, 2) sends 'other' to the end; as
    // with materials, the target counts gaps before the move. Deleting layer 0 must therefore kill
    // x.
    const script_result r = run("import pelarn_api as P\n"
                                "m = P.normal_material.new()\n"
                                "s = P.new_test_source('grey'); t = P.new_test_source('other')\n"
                                "x = m.add_texture(s)\n"
                                "y = m.insert_texture(0, t)\n"
                                "print(m.texture_count, [l.name for l in m.textures], x.texture_type, x.source == s)\n"
                                "bad = []\n"
                                "for f in (lambda: m.insert_texture(-1, s), lambda: m.insert_texture(3, s),\n"
                                "          lambda: m.get_texture(2), lambda: m.get_texture(-1),\n"
                                "          lambda: m.delete_texture(2), lambda: m.move_texture(5, 0)):\n"
                                "    try:\n"
                                "        f()\n"
                                "    except IndexError as e:\n"
                                "        bad.append(str(e).endswith('invalid texture index'))\n"
                                "print(bad, m.texture_count)\n"
                                "m.move_texture(0, 2)\n"
                                "print([l.name for l in m.textures])\n"
                                "x.texture_type = P.texture_type.bump; x.alpha = 0.5\n"
                                "print(m.get_texture(0).texture_type == P.texture_type.bump, int(P.texture_type.bump), m.get_texture(0).alpha,\n"
                                "      hasattr(P, 'bump'))\n"
                                "m.delete_texture(0)\n"
                                "print(x.is_alive, m.texture_count)\n");
    // Six True values mean that each of the six bad indices raised IndexError with the expected
    // ending; a call that went through would leave the list shorter. The count of 2 after them
    // shows that none changed the layers.
    EXPECT_EQ(r.out, "2 ['other', 'grey'] texture_type.diffuse True\n"
                     "[True, True, True, True, True, True] 2\n"
                     "['grey', 'other']\n"
                     "True 4 0.5 False\n"
                     "False 1\n")
        << r.err;
}

TEST_F(material_accessor_test, a_dead_source_adds_no_layer)
{
    // The undo takes back the latest step, the making of the source, and leaves the material
    // alone. The data list is measured after that undo, so an equal length at the end proves that
    // the failed add_texture left no half-made object in the document.
    const script_result r = run("import pelarn_api as P\n"
                                "m = P.normal_material.new()\n"
                                "s = P.new_test_source('grey')\n"
                                "P.get_history().undo()\n"
                                "before = len(P.get_document().data_list)\n"
                                "try:\n"
                                "    m.add_texture(s)\n"
                                "except RuntimeError as e:\n"
                                "    print(str(e).endswith('the real object of the proxy has been deleted!'))\n"
                                "print(m.texture_count, len(P.get_document().data_list) == before)\n");
    EXPECT_EQ(r.out, "True\n0 True\n") << r.err;
}

TEST_F(material_accessor_test, the_document_lists_and_hooks_materials)
{
    // The added hook runs inside new(), before the script can assign a name, so it records 'no
    // name'. The removed hook runs when the accessor is already dead: it may ask for is_alive but
    // cannot count on reading the material's other values.
    const script_result r = run("import pelarn_api as P\n"
                                "d = P.get_document(); got = []\n"
                                "hooks = [d.connect_material_added(lambda doc, m: got.append(('+', m.name))),\n"
                                "         d.connect_material_removed(lambda doc, m: got.append(('-', m.is_alive)))]\n"
                                "a = P.normal_material.new(); a.name = 'a'\n"
                                "print([m.name for m in d.materials], d.materials == P.material.all)\n"
                                "a.delete()\n"
                                "for h in hooks: h.disconnect()\n"
                                "print(got)\n");
    EXPECT_EQ(r.out, "['a'] True\n[('+', 'no name'), ('-', False)]\n") << r.err;
}

} // namespace
} // namespace pelarn::test
