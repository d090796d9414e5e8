/*
 * Exercises the texture sources of a document from Python: the shared list in P.texture_source,
 * the properties of the procedural kinds, the picture of texture_image, and the use of sources in
 * material layers. Each test runs one script and compares its printed output with the expected
 * text. Creating, moving, copying and deleting act on the list and the document together, and one
 * undo has to revert both. Accessors of removed sources stay dead even if an undo brings the
 * source back.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "python/script_test.h"
#include "support/test_helpers.h"

namespace pelarn::test {
namespace {

class texture_source_accessor_test : public script_document_test {
protected:
    // Deletes the temporary folder after the base fixture has finished, so files in it still exist
    // while the base class shuts down. Tests that never asked for a folder leave folder_ empty,
    // and nothing is removed.
    void TearDown() override
    {
        script_document_test::TearDown();
        if (!folder_.empty()) std::filesystem::remove_all(folder_);
    }
    // Makes the folder on the first call and returns the same one afterwards. The image test
    // relies on that, as it calls this twice while building one script.
    std::string folder()
    {
        if (folder_.empty()) folder_ = make_temp_dir("pelarn-texture-source-test");
        return folder_;
    }

private:
    // Empty until folder() is first called; TearDown reads that as having nothing to delete.
    std::string folder_;
};

// The list holds every kind of source in order of creation, and new does not select what it makes.
TEST_F(texture_source_accessor_test, new_sources_are_listed_with_their_own_classes)
{
    // made is compared with T.all as a whole, so both the order and the equality of accessors are
    // tested. texture_image is document data but not a proc_texture, unlike dot_texture. The list
    // can't be assigned, and the failed attempt must leave all 8 sources in place. The base class
    // can't be constructed either; sources come from new on the concrete classes.
    const script_result r = run("import pelarn_api as P\n"
                                "T = P.texture_source\n"
                                "print(T.all, T.selections, T.first_selection)\n"
                                "made = [P.texture_image.new(), P.dot_texture.new(), P.check_texture.new(),\n"
                                "        P.lattice_texture.new(), P.marble_texture.new(), P.noise_texture.new(),\n"
                                "        P.windy_texture.new(), P.wrinkled_texture.new()]\n"
                                "print([type(s).__name__ for s in T.all])\n"
                                "print(T.all == made, T.selections, isinstance(made[1], P.proc_texture),\n"
                                "      isinstance(made[0], P.document_data), isinstance(made[0], P.proc_texture))\n"
                                "made[2].select = True\n"
                                "print(T.first_selection == made[2], [type(s).__name__ for s in T.selections])\n"
                                "try:\n"
                                "    T.all = []\n"
                                "except AttributeError:\n"
                                "    print('read-only', len(T.all))\n"
                                "try:\n"
                                "    P.texture_source()\n"
                                "except TypeError:\n"
                                "    print('no constructor')\n");
    EXPECT_EQ(r.out, "[] [] None\n"
                     "['texture_image', 'dot_texture', 'check_texture', 'lattice_texture', 'marble_texture', "
                     "'noise_texture', 'windy_texture', 'wrinkled_texture']\n"
                     "True [] True True False\n"
                     "True ['check_texture']\n"
                     "read-only 8\n"
                     "no constructor\n")
        << r.err;
}

TEST_F(texture_source_accessor_test, one_undo_takes_a_new_source_out_of_the_list_and_the_document)
{
    // Sizes are taken relative to before, because the document may already hold other data. Both
    // numbers must go from 1 to 0 with a single undo: if listing the source and adding it to the
    // document were separate steps, one of them would be left behind.
    const script_result r = run("import pelarn_api as P\n"
                                "d = P.get_document(); h = P.get_history()\n"
                                "before = len(d.data_list)\n"
                                "s = P.marble_texture.new()\n"
                                "print(len(P.texture_source.all), len(d.data_list) - before)\n"
                                "h.undo()\n"
                                "print(len(P.texture_source.all), len(d.data_list) - before, s.is_alive)\n");
    EXPECT_EQ(r.out, "1 1\n0 0 False\n") << r.err;
}

// The index given to move counts gaps in the list as it is before the move, so with three sources
// 0 to 3 are valid and 3 means the end.
TEST_F(texture_source_accessor_test, move_copy_and_delete_keep_the_list_order)
{
    // Each move is undone at once, so the next one starts from 'abc' again. The two undos after
    // the copies remove e and d and nothing older, since each copy is one step; the change of
    // radius stays. Undoing the deletion lists b's source again, but the old accessor b stays
    // dead, so b.copy() raises.
    const script_result r = run("import pelarn_api as P\n"
                                "T = P.texture_source; h = P.get_history()\n"
                                "a, b, c = P.dot_texture.new(), P.check_texture.new(), P.noise_texture.new()\n"
                                "a.name, b.name, c.name = 'a', 'b', 'c'\n"
                                "names = lambda: ''.join(s.name for s in T.all)\n"
                                "a.move(2); print(names()); h.undo()\n"
                                "a.move(3); print(names()); h.undo()\n"
                                "c.move(0); print(names()); h.undo()\n"
                                "try:\n"
                                "    b.move(4)\n"
                                "except IndexError as e:\n"
                                "    print(str(e).endswith('invalid move index'), names())\n"
                                "a.radius = 0.25\n"
                                "d = b.copy()\n"
                                "print(names(), T.all.index(d), type(d).__name__)\n"
                                "e = a.copy(); print(e.radius, e.name)\n"
                                "h.undo(); h.undo()\n"
                                "print(names(), d.is_alive)\n"
                                "b.delete(); print(names(), b.is_alive)\n"
                                "h.undo(); print(names())\n"
                                "try:\n"
                                "    b.copy()\n"
                                "except RuntimeError as e:\n"
                                "    print(str(e).endswith('the real object of the proxy has been deleted!'))\n");
    // Moving a to gap 2 puts it between b and c, giving 'bac' and not 'bca', which takes gap 3. A
    // copy goes right behind its original and keeps the name, so the copy of b makes 'abbc' and
    // has index 2.
    EXPECT_EQ(r.out, "bac\n"
                     "bca\n"
                     "cab\n"
                     "True abc\n"
                     "abbc 2 check_texture\n"
                     "0.25 a\n"
                     "abc False\n"
                     "ac False\n"
                     "abc\n"
                     "True\n")
        << r.err;
}

// Each assignment to a property is one undo step, and a refused value must neither change the
// property nor add a step.
TEST_F(texture_source_accessor_test, procedural_properties_are_undoable_and_finite)
{
    // The clear after the new calls leaves just the assignments in the history: 6 on t, 1 on l, 2
    // on m, 1 on w and 2 on d make 12, which is the number of undos in the loop. t.center was set
    // first and so is undone last; one extra step from a refused value would leave it at (1, 2,
    // 3). The enum value 7 is built outside the try, so the setter is what has to refuse it. A new
    // assignment above needs a higher loop count.
    const script_result r =
        run("import pelarn_api as P\n"
            "h = P.get_history()\n"
            "t = P.wrinkled_texture.new(); l = P.lattice_texture.new(); m = P.marble_texture.new()\n"
            "w = P.windy_texture.new(); d = P.dot_texture.new()\n"
            "h.clear()\n"
            "t.center = P.vector(1, 2, 3); t.size = P.vector(4, 5, 6)\n"
            "t.color1 = P.color(1, 0, 0); t.color2 = P.color(0, 0, 1)\n"
            "t.project_type = P.proc_texture_project_type.uv; t.roughness = 0.75\n"
            "l.lattice_width = 0.125; m.roughness = 0.25; m.variation = 0.5; w.roughness = 0.625\n"
            "d.shift = 0.5; d.radius = 0.125\n"
            "print(t.center, t.size, t.color1, t.color2, t.project_type, int(t.project_type), t.roughness)\n"
            "print(l.lattice_width, m.roughness, m.variation, w.roughness, d.shift, d.radius)\n"
            "refused = 0\n"
            "for obj, name, v in ((t, 'center', P.vector(float('nan'), 0, 0)), (t, 'size', P.vector(0, float('inf'), 0)),\n"
            "                     (t, 'color1', P.color(float('nan'), 0, 0)), (m, 'variation', float('inf')),\n"
            "                     (d, 'radius', float('nan')), (t, 'project_type', P.proc_texture_project_type(7))):\n"
            "    try:\n"
            "        setattr(obj, name, v)\n"
            "    except ValueError:\n"
            "        refused += 1\n"
            "print(refused, t.center, m.variation, d.radius)\n"
            "for i in range(12): h.undo()\n"
            "print(t.center, t.size, t.project_type, t.roughness, l.lattice_width, d.shift, round(d.radius, 4))\n"
            "print([x.name for x in P.proc_texture_project_type.__members__.values()])\n");
    // After the undos the line shows the defaults. The radius is rounded to four digits because
    // 0.35 has no exact binary form, unlike the other values used here, such as 0.125 or 0.75. uv
    // prints as 4 because it is the fifth member, counted from 0.
    EXPECT_EQ(r.out, "(1, 2, 3) (4, 5, 6) (1, 0, 0) (0, 0, 1) proc_texture_project_type.uv 4 0.75\n"
                     "0.125 0.25 0.5 0.625 0.5 0.125\n"
                     "6 (1, 2, 3) 0.5 0.125\n"
                     "(0, 0, 0) (100, 100, 100) proc_texture_project_type.xyz 0.5 0.5 0.0 0.35\n"
                     "['xy', 'yz', 'zx', 'xyz', 'uv']\n")
        << r.err;
}

// The image is written by the script itself, so the test needs no file from the data folder and
// knows each marked pixel.
TEST_F(texture_source_accessor_test, a_texture_image_loads_reloads_and_unloads_its_picture)
{
    const std::string png = folder() + "/stripes.png";
    // The pixel index is column first: in an image 4 wide and 2 high, [3, 1] is the last pixel.
    // PNG is lossless, so both colours must come back exactly. t.image hands out a copy, and
    // writing to pic therefore leaves the texture's own pixel red. Without a picture it gives an
    // image of width 0 and not None. A failed load keeps the picture that was there, so t.ok is
    // still True after the error.
    const script_result r = run("import pelarn_api as P\n"
                                "src = P.image(4, 2)\n"
                                "src[0, 0] = P.byte_color(255, 0, 0); src[3, 1] = P.byte_color(0, 0, 255)\n"
                                "src.save('" + png + "')\n"
                                "t = P.texture_image.new()\n"
                                "print(t.ok, repr(t.filename), t.width, t.height, t.image.width)\n"
                                "t.load('" + png + "')\n"
                                "print(t.ok, t.filename.endswith('stripes.png'), t.width, t.height)\n"
                                "pic = t.image\n"
                                "print(pic.width, pic.height, pic[0, 0], pic[3, 1])\n"
                                "pic[0, 0] = P.byte_color(1, 2, 3)\n"
                                "print(t.image[0, 0])\n"
                                "t.reload(); print(t.ok)\n"
                                "try:\n"
                                "    t.load('" + folder() + "/missing.png')\n"
                                "except RuntimeError as e:\n"
                                "    print(\"failed to open the texture image '\" in str(e), t.ok)\n"
                                "t.unload()\n"
                                "print(t.ok, repr(t.filename), t.width)\n");
    EXPECT_EQ(r.out, "False '' 0 0 0\n"
                     "True True 4 2\n"
                     "4 2 (255, 0, 0) (0, 0, 255)\n"
                     "(255, 0, 0)\n"
                     "True\n"
                     "True True\n"
                     "False '' 0\n")
        << r.err;
}

// A layer refers to a source that must be alive when it is given; refused calls must not leave
// unused data behind in the document.
TEST_F(texture_source_accessor_test, material_layers_take_real_sources_and_refuse_dead_ones)
{
    // before is taken after s.delete(), so the comparison covers just the refused calls. Two of
    // them get the dead s, through add_texture and insert_texture, and the third passes the
    // material itself, which is alive but of the wrong kind and so raises ValueError in place of
    // RuntimeError. The last line adds a layer with g and undoes it, which has to take back both
    // the layer and any data made for it in one step.
    const script_result r = run("import pelarn_api as P\n"
                                "d = P.get_document(); h = P.get_history()\n"
                                "m = P.normal_material.new(); s = P.check_texture.new(); g = P.dot_texture.new()\n"
                                "layer = m.add_texture(s)\n"
                                "print(type(layer.source).__name__, layer.source == s)\n"
                                "layer.source = g\n"
                                "print(layer.source == g, layer.name)\n"
                                "h.undo(); print(layer.source == s)\n"
                                "s.delete()\n"
                                "before = len(d.data_list)\n"
                                "for f in (lambda: m.add_texture(s), lambda: m.insert_texture(0, s)):\n"
                                "    try:\n"
                                "        f()\n"
                                "    except RuntimeError as e:\n"
                                "        print(str(e).endswith('the real object of the proxy has been deleted!'))\n"
                                "try:\n"
                                "    m.add_texture(m)\n"
                                "except ValueError as e:\n"
                                "    print(str(e).endswith('not a texture source'))\n"
                                "print(m.texture_count, len(d.data_list) == before)\n"
                                "n = m.texture_count; m.add_texture(g); h.undo()\n"
                                "print(m.texture_count == n, len(d.data_list) == before)\n");
    // The texture count is 1 although s was deleted: the first layer stays in the material, and
    // none of the three refused calls added another.
    EXPECT_EQ(r.out, "check_texture True\n"
                     "True no name\n"
                     "True\n"
                     "True\nTrue\nTrue\n"
                     "1 True\n"
                     "True True\n")
        << r.err;
}

} // namespace
} // namespace pelarn::test
