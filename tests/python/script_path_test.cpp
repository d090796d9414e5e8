// File names cross between scripts and the program as Python's own file names do
// (os.fsdecode and os.fsencode): a name whose bytes are not UTF-8 reads as a str with
// surrogate escapes, and that str handed back names the same file.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "python/script_test.h"
#include "support/test_helpers.h"

namespace pelarn::test {
namespace {

// Gives each test a folder of its own and afterwards takes the 'bytes' file handler out of the
// document, where a later test could otherwise meet it.
class script_path_test : public script_renderer_test {
protected:
    void SetUp() override
    {
        script_renderer_test::SetUp();
        folder = make_temp_dir("pelarn-script-path");
    }
    void TearDown() override
    {
        // One removal is enough, as the test adds one handler. ValueError is swallowed for a
        // script that stopped before adding it.
        run("import pelarn_api as P\n"
            "try:\n"
            "    P.get_document().remove_file_handler('bytes')\n"
            "except ValueError:\n"
            "    pass\n");
        script_renderer_test::TearDown();
        std::filesystem::remove_all(folder);
    }
    std::string folder;
};

// Every member that takes or gives a file name, with names in Latin-1 (not UTF-8).
TEST_F(script_path_test, a_file_name_that_is_not_utf8_reads_and_goes_back_as_the_same_bytes)
{
    // Names start as bytes and go through os.fsdecode, so the byte e9 becomes the character U+DCE9
    // in the str. The pictures are loaded into objects of width 1, so the printed widths 2 and 4
    // can only come from the saved files. The last load must raise an error: a name cut at its
    // zero character would be `pic` itself, which exists.
    const script_result r = run(
        "import os, pathlib, pelarn_api as P\n"
        "folder = os.fsdecode(b'" + folder + "')\n"
        "at = lambda name: os.path.join(folder, os.fsdecode(name))\n"
        "pic, sky, doc = at(b'caf\\xe9.png'), at(b'sky\\xff.hdr'), at(b'\\xe9t\\xe9.bytes')\n"
        "P.image(2, 1).save(pic); i = P.image(1, 1); i.load(pic)\n"
        "P.hdri(4, 2).save(sky); h = P.hdri(1, 1); h.load(sky)\n"
        "print('pictures', i.width, h.width)\n"
        "t = P.texture_image.new(); t.load(pic)\n"
        "print('texture', t.filename == pic, os.fsencode(t.filename)[-8:])\n"
        "again = P.texture_image.new(); again.load(t.filename)\n"
        "print('again', again.filename == t.filename)\n"
        "again.load(pathlib.Path(sky).with_name('caf\\udce9.png')); print('path', again.filename == pic)\n"
        "again.load(os.fsencode(pic)); print('bytes', again.filename == pic)\n"
        "plane = P.template_plane.new(); plane.load(pic); print('template', plane.filename == pic)\n"
        "back = P.get_renderer().back; back.load_image(sky); print('back', back.image_filename == sky)\n"
        "class bytes_format:\n"
        "    file_type = 'bytes'; file_type_for_user = 'Bytes'\n"
        "    load_supported = True; save_supported = True\n"
        "    def save(self, path):\n"
        "        with open(path, 'w') as f: f.write('saved')\n"
        "        print('handler', path == doc)\n"
        "    def load(self, path, importing):\n"
        "        print('handler', open(path).read(), path == doc)\n"
        "d = P.get_document(); d.add_file_handler(bytes_format())\n"
        "d.save(doc); print('document', d.filename == doc)\n"
        "d.import_other_file(doc)\n"
        "try:\n"
        "    t.load(pic + '\\0')\n"
        "except ValueError as e:\n"
        "    print('nul', e)\n");
    // The slice of 8 bytes is exactly `caf\xe9.png`, with e9 as a single byte. The handler's line
    // comes before the document's because save calls the handler before it returns.
    EXPECT_EQ(r.out, "pictures 2 4\n"
                     "texture True b'caf\\xe9.png'\n"
                     "again True\n"
                     "path True\n"
                     "bytes True\n"
                     "template True\n"
                     "back True\n"
                     "handler True\n"
                     "document True\n"
                     "handler saved True\n"
                     "nul embedded null byte\n")
        << r.err;
    // Looks for the files under their raw bytes without going through Python. A name converted to
    // UTF-8 on the way would hold c3 a9 in place of e9 and would not be found here.
    for (const char* name : {"/caf\xe9.png", "/sky\xff.hdr", "/\xe9t\xe9.bytes"})
        EXPECT_TRUE(std::filesystem::exists(folder + name)) << name;
}

} // namespace
} // namespace pelarn::test
