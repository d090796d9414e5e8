// A batch of hostile inputs made as a user or another program could make them:
// damaged documents, exchange files, special files in a document's or a picture's
// place and damaged settings folders. Each is given to the built program's command
// line render under 2 GB of address space, and each must within 60 s end as the
// table `expected_outcomes` says: a picture of the size given whose every value is
// finite and not negative, or a refusal in one clear line (no source locations)
// holding the fragments given. None may leave a stray file behind, and a command line
// render writes nothing into the settings folder, damaged or not. The table at the
// end of the run lists what each input did.
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/child_process.h"
#include "app/command_line_render.h"
#include "rendering/exr_file.h"
#include "rendering/hdri.h"
#include "support/test_helpers.h"

namespace pelarn {
// Named, not anonymous: the test files of a folder are compiled together.
namespace hostile_batch {

namespace fs = std::filesystem;

// The same 60 s appears in the "did not end" verdict and in the check of the seconds at the end of
// the test; the three change together.
constexpr int batch_timeout_ms = 60000;
// Each run's address space is bounded, so an input that makes the program reach for
// gigabytes shows as a failure here instead of as a slow machine. Not under the
// address sanitizer: its shadow memory alone reserves terabytes of address space,
// so the bounded program could not even start.
#if defined(__SANITIZE_ADDRESS__)
constexpr const char* address_space_limit = "--as=unlimited";
#else
// Two GiB in bytes, 2 * 1024 * 1024 * 1024. Several inputs are sized against it, such as the 30000
// x 30000 background.
constexpr const char* address_space_limit = "--as=2147483648";
#endif

// On Linux /proc/self/exe links to the running test program. Two steps up lead from its folder to
// the build folder: /b/tests/t gives /b/pelarn, so moving the test program to another depth breaks
// this.
std::string program_path()
{
    return (fs::read_symlink("/proc/self/exe").parent_path().parent_path() / "pelarn").string();
}

// Read in binary mode, so that the bytes arrive unchanged. A file that cannot be opened gives an
// empty string, not an error.
std::string read_text(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The temporary stream is destroyed at the end of the statement, which flushes and closes the file
// before the program is started on it.
void put(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

// The search goes on behind the inserted text, so a replacement that contains what it replaces
// ends too; with_child_of_root depends on this. `from` must not be empty. Text that is not found
// is returned unchanged and without a message, so a case whose pattern no longer fits the example
// silently renders the plain scene.
std::string replaced_all(std::string text, const std::string& from, const std::string& to)
{
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

// The value goes in without escaping. The entity and control character cases need that, since
// their "&e;" and "&#x1;" must reach the parser as references. Name and value must also match the
// saved spelling exactly when the result is used as a search pattern.
std::string property(const std::string& name, const std::string& value)
{
    return "<property name=\"" + name + "\">" + value + "</property>";
}

// Every value of the property `name` from `from` on (all of them by default) becomes `value`.
std::string with_property_values(std::string text, const std::string& name, const std::string& value,
                                 std::size_t from = 0, bool only_first = false)
{
    // Unlike replaced_all with property(), this does not need to know the old value. If `from` is
    // npos, because the caller's own search failed, nothing is found and the text stays as it was.
    const std::string open = "<property name=\"" + name + "\">";
    for (std::size_t at = text.find(open, from); at != std::string::npos; at = text.find(open, at + 1)) {
        const std::size_t start = at + open.size();
        text.replace(start, text.find("</property>", start) - start, value);
        if (only_first) break;
    }
    return text;
}

// The shipped box scene made cheap to render: one sample, a short path, and a small
// picture beside it, whose size the render takes.
std::string base_scene()
{
    // The edits are textual and match exact old values, so they depend on what the example was
    // saved with: sampling_count 16 and anti_alias 2 are set for path tracing in the examples'
    // renderer setup.
    std::string text = read_text(std::string(PELARN_SOURCE_DIR) + "/examples/box_path_tracing.pelarn");
    text = replaced_all(text, property("anti_alias", "2"), property("anti_alias", "1"));
    text = replaced_all(text, property("sampling_count", "16"), property("sampling_count", "1"));
    text = replaced_all(text, property("sampling_count", "32"), property("sampling_count", "1"));
    text = replaced_all(text, property("max_trace", "4"), property("max_trace", "3"));
    return text;
}

// The scene with `object_xml` added as a child of the root.
std::string with_child_of_root(std::string text, const std::string& id, const std::string& object_xml)
{
    // id31 is an id from the shipped example file, an object already among the root's children. If
    // the examples are written again with other ids, this reference and the others in the cases
    // below have to follow.
    text = replaced_all(text, "<refitem>id31</refitem>", "<refitem>id31</refitem><refitem>" + id + "</refitem>");
    // The object itself goes to the end of the document, just before the closing tag. Without that
    // tag rfind gives npos and insert throws, so an example that could not be read shows up here.
    const std::size_t end = text.rfind("</pelarn-document>");
    return text.insert(end, object_xml);
}

// The children are only references by id. No object has to exist for them, and a group may name
// itself, which is what the dangling and the cyclic cases use.
std::string group(const std::string& id, const std::vector<std::string>& children)
{
    std::string items;
    for (const std::string& c : children) items += "<refitem>" + c + "</refitem>";
    return "<object classname=\"group_model\" id=\"" + id + "\">" + property("name", id) +
           "<reflist name=\"children\">" + items + "</reflist></object>\n";
}

void write_small_picture(const std::string& path)
{
    // The render takes its size from this picture, so 40 x 30 has to agree with `picture_beside`.
    // Cases without a picture come out at the 400 x 300 of `default_picture`.
    hdri picture(40, 30);
    exr_file::write(path, picture);
}

// The label is used three times: as the name of the case's folder, as the key in expected_outcomes
// and in the printed table. It must therefore be unique and usable as a file name.
struct batch_case {
    std::string label;
    // Makes the input in `folder` (settings go to `home`/.pelarn) and returns the
    // path given to the program.
    std::function<std::string(const std::string& folder, const std::string& home)> make;
};

// A native document in the folder, its small picture beside it.
batch_case document_case(const std::string& label, const std::function<std::string(std::string)>& change)
{
    // `change` is captured by value because the function runs long after document_case has
    // returned and its parameter is gone.
    return {label, [change](const std::string& folder, const std::string&) {
                const std::string path = folder + "/doc.pelarn";
                put(path, change(base_scene()));
                write_small_picture(path + ".exr");
                return path;
            }};
}

// No picture is put beside the file, so a success is expected at the default size.
batch_case file_case(const std::string& label, const std::string& name, const std::string& bytes)
{
    return {label, [name, bytes](const std::string& folder, const std::string&) {
                put(folder + "/" + name, bytes);
                return folder + "/" + name;
            }};
}

// `make` gets the folder as well as the path, so that a link's target can be created inside the
// test folder.
batch_case special_case(const std::string& label, const std::string& name,
                        const std::function<void(const std::string& path, const std::string& folder)>& make)
{
    return {label, [name, make](const std::string& folder, const std::string&) {
                make(folder + "/" + name, folder);
                return folder + "/" + name;
            }};
}

// The good scene rendered with a damaged settings folder.
batch_case settings_case(const std::string& label,
                         const std::function<void(const std::string& settings_folder)>& damage)
{
    // The test has already created the .pelarn folder, so `damage` can put files into it, or
    // remove it and leave something else in its place. The document is a good one: any failure
    // comes from the settings.
    return {label, [damage](const std::string& folder, const std::string& home) {
                damage(home + "/.pelarn");
                const std::string path = folder + "/doc.pelarn";
                put(path, base_scene());
                write_small_picture(path + ".exr");
                return path;
            }};
}

// Opening a pipe for reading blocks until somebody opens it for writing, and nobody does here. A
// program that simply opens it hangs until the time limit.
void make_fifo(const std::string& path)
{
    ::mkfifo(path.c_str(), 0600);
}

// A character device of our own, as /dev/zero is (same numbers), so that nothing
// outside the test folder is ever at stake.
void make_zero_device(const std::string& path)
{
    ::mknod(path.c_str(), S_IFCHR | 0600, makedev(1, 5));
}

std::string config_with(const std::string& entries)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<pelarn-config xmlns=\"urn:pelarn:config\">\n" + entries +
           "</pelarn-config>\n";
}

std::string obj_quad(const std::string& extra = "")
{
    return "v -100 -100 0\nv 100 -100 0\nv 100 100 0\nv -100 100 0\n" + extra + "f 1 2 3 4\n";
}

std::string mqo_objects(int count, bool nested, const std::string& name_prefix = "o")
{
    std::ostringstream out;
    out << "Metasequoia Document\r\nFormat Text Ver 1.0\r\n\r\n";
    for (int i = 0; i < count; ++i) {
        out << "Object \"" << name_prefix << i << "\" {\r\n\tdepth " << (nested ? i : 0)
            << "\r\n\tvertex 3 {\r\n\t\t" << i << " 0 0\r\n\t\t" << i + 100 << " 0 0\r\n\t\t" << i
            << " 100 0\r\n\t}\r\n\tface 1 {\r\n\t\t3 V(0 1 2)\r\n\t}\r\n}\r\n";
    }
    out << "Eof\r\n";
    return out.str();
}

// Only describes the inputs; files are made when the test calls `make`. Each case added here needs
// an entry in expected_outcomes, as the test compares the two sizes.
std::vector<batch_case> batch()
{
    std::vector<batch_case> cases;
    const auto doc = [&cases](const std::string& label, const std::function<std::string(std::string)>& change) {
        cases.push_back(document_case(label, change));
    };
    // Changes only the materials whose value is exactly `from`; others keep theirs. The inner
    // lambda copies its captures with [=], as it runs after this one has returned.
    const auto material_value = [&doc](const std::string& label, const std::string& name, const std::string& from,
                                       const std::string& to, const std::string& also = "") {
        doc(label, [=](std::string t) {
            t = replaced_all(t, property(name, from), property(name, to));
            if (!also.empty()) t = replaced_all(t, property("transparency", "0"), property("transparency", also));
            return t;
        });
    };

    // Documents.
    doc("the_box_scene", [](std::string t) { return t; });
    material_value("diffuse_1e30", "diffuse", "1", "1e30");
    material_value("specular_1e30", "specular", "0", "1e30");
    material_value("reflection_1e30", "reflection", "0", "1e30");
    // Specular is first raised from 0 to 1, so that the negative sharpness has a highlight to act
    // on.
    doc("specular_sharpness_negative", [](std::string t) {
        t = replaced_all(t, property("specular", "0"), property("specular", "1"));
        return with_property_values(t, "specular_sharpness", "-5");
    });
    material_value("backlight_1e30", "backlight", "0", "1e30");
    // The materials are made transparent first, since refraction matters only where light passes
    // through.
    doc("refraction_1e30_transparent", [](std::string t) {
        t = replaced_all(t, property("transparency", "0"), property("transparency", "1"));
        return with_property_values(t, "refraction", "1e30");
    });
    doc("refraction_0_transparent", [](std::string t) {
        t = replaced_all(t, property("transparency", "0"), property("transparency", "1"));
        return with_property_values(t, "refraction", "0");
    });
    material_value("diffuse_negative", "diffuse", "1", "-1");
    doc("diffuse_colour_negative", [](std::string t) {
        return with_property_values(t, "diffuse_color", "-1 -1 -1");
    });
    doc("transparency_1e30", [](std::string t) {
        return replaced_all(t, property("transparency", "0"), property("transparency", "1e30"));
    });
    // The light hangs at 0 990 0, so the new focus leaves it a direction of length zero. The
    // camera's focus is 0 420 0 and does not match the pattern.
    doc("plane_light_position_is_its_focus",
        [](std::string t) { return replaced_all(t, property("focus", "0 0 0"), property("focus", "0 990 0")); });
    // The search starts at the light's class name and stops after one value, so an intensity of
    // some other object stays as it is. 3e38 still fits a float, whose largest value is about
    // 3.4e38: the refusal has to come from the check on emission, not from reading the number.
    doc("light_intensity_3e38", [](std::string t) {
        return with_property_values(t, "intensity", "3e38", t.find("classname=\"plane_light\""), true);
    });
    // XML 1.0 forbids references to control characters, so under it the parser would refuse the
    // document. Declared as 1.1, the name gets through to the program.
    doc("control_characters_in_a_name_xml_1_1", [](std::string t) {
        t = replaced_all(t, "<?xml version=\"1.0\"", "<?xml version=\"1.1\"");
        return with_child_of_root(t, "g1",
                                  "<object classname=\"group_model\" id=\"g1\">" + property("name", "a&#x1;b&#x7;c") +
                                      "<reflist name=\"children\"></reflist></object>\n");
    });
    // A picture is expected, so references to nothing must be passed over. Their number also tests
    // the limit of 50 warnings, which one warning for each reference would break.
    doc("two_thousand_dangling_references", [](std::string t) {
        std::vector<std::string> missing;
        for (int i = 0; i < 2000; ++i) missing.push_back("missing" + std::to_string(i));
        return with_child_of_root(t, "g1", group("g1", missing));
    });
    // id27 is already referred to in the scene, so the new group claims it a second time.
    doc("a_model_with_two_parents", [](std::string t) { return with_child_of_root(t, "g1", group("g1", {"id27"})); });
    doc("a_group_its_own_child", [](std::string t) { return with_child_of_root(t, "g1", group("g1", {"g1"})); });
    // g0 refers to g1, and so on up to g299, which has no children. Only g0 is added to the root,
    // so the rest can be reached only through the whole chain.
    doc("references_300_deep", [](std::string t) {
        std::string chain;
        for (int i = 0; i < 300; ++i)
            chain += group("g" + std::to_string(i), i + 1 < 300 ? std::vector<std::string>{"g" + std::to_string(i + 1)}
                                                                : std::vector<std::string>{});
        t = replaced_all(t, "<refitem>id31</refitem>", "<refitem>id31</refitem><refitem>g0</refitem>");
        return t.insert(t.rfind("</pelarn-document>"), chain);
    });
    // "verteces" is how the document format spells it. Only the first item of the first such list
    // is replaced; the 6 is the length of "<item>".
    doc("a_vertex_that_is_nan", [](std::string t) {
        const std::size_t list = t.find("<list name=\"verteces\">");
        const std::size_t item = t.find("<item>", list) + 6;
        return t.replace(item, t.find("</item>", item) - item, "nan 0 0");
    });
    // The last index has 20 digits and exceeds even an unsigned 64-bit integer, which ends near
    // 1.8e19, so the conversion itself has to notice it.
    doc("a_face_index_beyond_int", [](std::string t) {
        const std::size_t list = t.find("<list name=\"faces\">");
        const std::size_t item = t.find("<item>", list) + 6;
        return t.replace(item, t.find("</item>", item) - item, "4 0 1 2 99999999999999999999");
    });
    // The whole element is replaced, not just its value: the 11 is the length of "</property>".
    // The new matrix has three rows of zeros, so its determinant is 0 and it has no inverse.
    doc("a_singular_model_matrix", [](std::string t) {
        const std::size_t mesh = t.find("classname=\"polygon_mesh\"");
        const std::size_t at = t.find("<property name=\"matrix\">", mesh);
        return t.replace(at, t.find("</property>", at) + 11 - at, property("matrix", "0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 1"));
    });
    doc("a_thousand_objects_of_unknown_classes", [](std::string t) {
        std::string objects;
        for (int i = 0; i < 1000; ++i)
            objects += "<object classname=\"teapot\" id=\"t" + std::to_string(i) + "\">" + property("name", "t") +
                       "</object>\n";
        return t.insert(t.rfind("</pelarn-document>"), objects);
    });
    // Too large for an int, so reading the property has to fail. The next case uses 2147483647,
    // the largest int: it is read without trouble, and the renderer has to cope with it, as stacks
    // for that many threads could never fit in the address space.
    doc("render_counts_beyond_int", [](std::string t) {
        return replaced_all(t, property("thread_count", "0"), property("thread_count", "99999999999"));
    });
    doc("thread_count_huge", [](std::string t) {
        return replaced_all(t, property("thread_count", "0"), property("thread_count", "2147483647"));
    });
    // The entities are declared but never used, so the refusal expected here is for the
    // declaration alone.
    doc("entity_expansion", [](std::string t) {
        return replaced_all(t, "<pelarn-document ",
                            "<!DOCTYPE pelarn-document [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;\">]>"
                            "<pelarn-document ");
    });
    // Here the entity is used, as the root's name, and the expected refusal comes with the XML
    // error instead. The contents of the file it points to must not end up in the document.
    doc("external_entity", [](std::string t) {
        t = replaced_all(t, "<pelarn-document ",
                         "<!DOCTYPE pelarn-document [<!ENTITY e SYSTEM \"/etc/hostname\">]><pelarn-document ");
        return replaced_all(t, property("name", "root"), property("name", "&e;"));
    });
    doc("truncated_half_way", [](std::string t) { return t.substr(0, t.size() / 2); });
    doc("background_image_is_a_pipe", [](std::string t) {
        return replaced_all(t, property("image_filename", ""), property("image_filename", "sky.png"));
    });
    // The case just added by doc() is wrapped, so this has to follow it directly. The init capture
    // copies the old function before the assignment replaces it; a capture by reference would make
    // the wrapper call itself without end. The following background cases work the same way.
    cases.back().make = [inner = cases.back().make](const std::string& folder, const std::string& home) {
        make_fifo(folder + "/sky.png");
        return inner(folder, home);
    };
    doc("background_image_is_a_folder", [](std::string t) {
        return replaced_all(t, property("image_filename", ""), property("image_filename", "sky.hdr"));
    });
    cases.back().make = [inner = cases.back().make](const std::string& folder, const std::string& home) {
        fs::create_directory(folder + "/sky.hdr");
        return inner(folder, home);
    };
    doc("background_pnm_of_30000_squared", [](std::string t) {
        return replaced_all(t, property("image_filename", ""), property("image_filename", "sky.ppm"));
    });
    cases.back().make = [inner = cases.back().make](const std::string& folder, const std::string& home) {
        // The header promises 30000 * 30000 * 3 = 2700000000 bytes of pixels, more than the
        // address space allows, but only 1000 follow. Reserving memory on the header's word fails.
        put(folder + "/sky.ppm", "P6\n30000 30000\n255\n" + std::string(1000, '\x80'));
        return inner(folder, home);
    };
    doc("background_rgba_png_of_16384_squared", [](std::string t) {
        return replaced_all(t, property("image_filename", ""), property("image_filename", "sky.png"));
    });
    cases.back().make = [inner = cases.back().make](const std::string& folder, const std::string& home) {
        // The header of a 16384 x 16384 RGBA picture and a few bytes of nothing.
        std::string png("\x89PNG\r\n\x1a\n\0\0\0\rIHDR\0\0\x40\0\0\0\x40\0\x08\x06\0\0\0\0\0\0\0", 33);
        // The length 33 is passed with the header because it contains zero bytes, at which a plain
        // literal would end. It covers the 8 byte signature and the 25 bytes of the first chunk.
        // At 4 bytes a pixel the picture would need 1 GiB, half of the address space.
        put(folder + "/sky.png", png + std::string(200, '\0'));
        return inner(folder, home);
    };
    // The picture beside a document is both read, for the size, and written, as the result. A
    // special file in its place therefore meets the program twice, and the expected refusal is the
    // one for writing.
    cases.push_back({"picture_beside_is_a_pipe", [](const std::string& folder, const std::string&) {
                         put(folder + "/doc.pelarn", base_scene());
                         make_fifo(folder + "/doc.pelarn.exr");
                         return folder + "/doc.pelarn";
                     }});
    cases.push_back({"picture_beside_is_a_folder", [](const std::string& folder, const std::string&) {
                         put(folder + "/doc.pelarn", base_scene());
                         fs::create_directory(folder + "/doc.pelarn.exr");
                         return folder + "/doc.pelarn";
                     }});
    // Rendering is expected to succeed by replacing the link with a real picture. The test checks
    // afterwards that the device the link named is still a device.
    cases.push_back({"picture_beside_links_to_a_device", [](const std::string& folder, const std::string&) {
                         put(folder + "/doc.pelarn", base_scene());
                         make_zero_device(folder + "/zero");
                         fs::create_symlink(folder + "/zero", folder + "/doc.pelarn.exr");
                         return folder + "/doc.pelarn";
                     }});
    // A picture that cannot be read gives no size, so the result is expected at the default 400 x
    // 300 and not at the size of a good picture.
    cases.push_back({"picture_beside_is_garbage", [](const std::string& folder, const std::string&) {
                         put(folder + "/doc.pelarn", replaced_all(base_scene(), "<refitem>id29</refitem>", ""));
                         put(folder + "/doc.pelarn.exr", std::string("v/1\x01") + std::string(100, '\xff'));
                         return folder + "/doc.pelarn";
                     }});
    cases.push_back(file_case("empty_document", "doc.pelarn", ""));
    // The explicit length matters: built from the literal alone, the string would end at its first
    // zero byte and be the empty document again.
    cases.push_back(file_case("binary_document", "doc.pelarn", std::string("\0\xff\xfe<\x01\x02", 6)));
    cases.push_back(file_case("utf16_document", "doc.pelarn", std::string("\xff\xfe<\0p\0", 6)));
    cases.push_back(special_case("document_is_a_pipe", "doc.pelarn",
                                 [](const std::string& p, const std::string&) { make_fifo(p); }));
    cases.push_back(special_case("document_is_a_folder", "doc.pelarn",
                                 [](const std::string& p, const std::string&) { fs::create_directory(p); }));
    cases.push_back(special_case("document_links_to_a_device", "doc.pelarn",
                                 [](const std::string& p, const std::string& folder) {
                                     // Creating a device node needs the privilege for it on Linux
                                     // (CAP_MKNOD). Without the node the link would lead to
                                     // nothing, and the outcome would be that of the next case.
                                     make_zero_device(folder + "/zero");
                                     fs::create_symlink(folder + "/zero", p);
                                 }));
    cases.push_back(special_case("document_link_to_nothing", "doc.pelarn",
                                 [](const std::string& p, const std::string& folder) {
                                     fs::create_symlink(folder + "/gone", p);
                                 }));
    // resize_file extends the file without writing data, so on a file system with sparse files it
    // takes hardly any disk space. Its size of 600 MB is above the 512 MB limit named in the
    // expected error.
    cases.push_back(special_case("document_sparse_600_mb", "doc.pelarn", [](const std::string& p, const std::string&) {
        put(p, "<pelarn-document>");
        fs::resize_file(p, 600ull * 1024 * 1024);
    }));

    // Exchange files.
    cases.push_back(file_case("obj_quad", "a.obj", obj_quad()));
    cases.push_back(file_case("obj_index_beyond_every_integer", "a.obj",
                              obj_quad("f 1 2 99999999999999999999999999\n")));
    // Negative references count back from the newest vertex: with four vertices -1 is the fourth
    // and -2 the third, while -9 lies before the first.
    cases.push_back(file_case("obj_negative_index_before_the_first", "a.obj", obj_quad("f -1 -2 -9\n")));
    // The bad vertex comes first and so becomes number 1. The face 1 2 3 4 uses it and the first
    // three good ones, so the value does reach a face.
    cases.push_back(file_case("obj_nan_vertex", "a.obj", "v nan 0 0\n" + obj_quad()));
    cases.push_back(file_case("obj_without_faces", "a.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\n"));
    // The literal is split because a hex escape takes as many hex digits as follow: "\x7fELF"
    // would read the E as part of the number.
    cases.push_back(file_case("obj_binary_garbage", "a.obj", std::string("\x7f" "ELF\0\x01\x02\xff", 8)));
    cases.push_back(file_case("obj_control_characters_in_group", "a.obj", "g a\x01\x07z\n" + obj_quad()));
    // Each coordinate fits a float, but the distance between two corners, 6e38, does not and
    // becomes infinite. Size and centre computed naively from these corners would no longer be
    // finite.
    cases.push_back(file_case("obj_coordinates_near_float_max", "a.obj",
                              "v -3e38 -3e38 0\nv 3e38 -3e38 0\nv 3e38 3e38 0\nf 1 2 3\n"));
    {
        // The triangles lie exactly on top of each other, so no division of space can separate
        // them; a structure that keeps splitting until few faces are left would never finish.
        std::string many = "v 0 0 0\nv 100 0 0\nv 0 100 0\n";
        for (int i = 0; i < 20000; ++i) many += "f 1 2 3\n";
        cases.push_back(file_case("obj_one_triangle_20000_times", "a.obj", many));
        std::string groups = "v 0 0 0\nv 100 0 0\nv 0 100 0\n";
        for (int i = 0; i < 300; ++i) groups += "g g" + std::to_string(i) + "\nf 1 2 3\n";
        cases.push_back(file_case("obj_300_groups", "a.obj", groups));
    }
    cases.push_back(special_case("obj_is_a_pipe", "a.obj", [](const std::string& p, const std::string&) { make_fifo(p); }));
    cases.push_back(special_case("obj_is_a_folder", "a.obj",
                                 [](const std::string& p, const std::string&) { fs::create_directory(p); }));
    cases.push_back(file_case("mqo_one_object", "a.mqo", mqo_objects(1, false)));
    cases.push_back(file_case("mqo_nested_300_deep", "a.mqo", mqo_objects(300, true)));
    cases.push_back(file_case("mqo_control_characters_in_names", "a.mqo", mqo_objects(3, false, "n\x01\x02")));
    cases.push_back(file_case("mqo_bad_header", "a.mqo", "Metasequoia Document\r\nFormat Text Ver 9.0\r\n"));
    // The pattern includes the start of the first vertex line, "1 ", which only the second object
    // has, as the first one's begins with 0. So the depths run from 0 straight to 7.
    cases.push_back(file_case("mqo_depth_jump", "a.mqo",
                              replaced_all(mqo_objects(2, false), "depth 0\r\n\tvertex 3 {\r\n\t\t1 ",
                                           "depth 7\r\n\tvertex 3 {\r\n\t\t1 ")));
    // The file claims 2 to the power of 40 vertices but lists three. A picture is expected, so the
    // count must not be trusted for reserving memory.
    cases.push_back(file_case("mqo_vertex_count_2_to_40", "a.mqo",
                              replaced_all(mqo_objects(1, false), "vertex 3", "vertex 1099511627776")));
    cases.push_back(special_case("mqo_is_a_pipe", "a.mqo", [](const std::string& p, const std::string&) { make_fifo(p); }));
    // Codes 10, 20 and 30 carry the first corner's x, y and z, and those ending in 1, 2 and 3 the
    // other corners: a square with sides of 100.
    cases.push_back(file_case("dxf_one_face", "a.dxf",
                              "0\nSECTION\n2\nENTITIES\n0\n3DFACE\n8\n0\n10\n0\n20\n0\n30\n0\n11\n100\n21\n0\n31\n0\n"
                              "12\n100\n22\n100\n32\n0\n13\n0\n23\n100\n33\n0\n0\nENDSEC\n0\nEOF\n"));
    cases.push_back(file_case("dxf_garbage", "a.dxf", "0\nSECTION\n2\nENTITIES\n0\n3DFACE\n10\nnot a number\n"));
    cases.push_back(file_case("dxf_empty", "a.dxf", ""));

    // Settings folders.
    const auto config = [](const std::string& entries) {
        return [entries](const std::string& settings) { put(settings + "/config.xml", config_with(entries)); };
    };
    cases.push_back(settings_case("settings_recent_file_count_99", config("<int name=\"recent_file_count\">99</int>")));
    cases.push_back(settings_case("settings_recent_file_count_33", config("<int name=\"recent_file_count\">33</int>")));
    cases.push_back(settings_case("settings_recent_file_count_negative", config("<int name=\"recent_file_count\">-1</int>")));
    cases.push_back(settings_case("settings_history_size_negative", config("<int name=\"history_size\">-5</int>")));
    cases.push_back(settings_case("settings_window_30000_squared",
                                  config("<string name=\"main_window.size\">30000 30000</string>"
                                         "<string name=\"main_window.pos\">-900000 900000</string>")));
    cases.push_back(settings_case("settings_config_is_a_folder",
                                  [](const std::string& s) { fs::create_directory(s + "/config.xml"); }));
    cases.push_back(settings_case("settings_config_is_a_pipe", [](const std::string& s) { make_fifo(s + "/config.xml"); }));
    // The test later checks that the device is still one, so a program that saves its settings
    // through the link or over it is noticed.
    cases.push_back(settings_case("settings_config_links_to_a_device", [](const std::string& s) {
        make_zero_device(s + "/zero");
        fs::create_symlink(s + "/zero", s + "/config.xml");
    }));
    cases.push_back(settings_case("settings_config_sparse_300_mb", [](const std::string& s) {
        put(s + "/config.xml", "<pelarn-config>");
        fs::resize_file(s + "/config.xml", 300ull * 1024 * 1024);
    }));
    cases.push_back(settings_case("settings_config_binary", [](const std::string& s) {
        put(s + "/config.xml", std::string("\0\x01\xff<", 4));
    }));
    cases.push_back(settings_case("settings_layout_and_keys_are_folders", [](const std::string& s) {
        fs::create_directory(s + "/layout.xml");
        fs::create_directory(s + "/main-shortcut.xml");
    }));
    // The folder was made by the test and has to go first, because a file cannot be created at the
    // path of an existing folder.
    cases.push_back(settings_case("settings_folder_is_a_file", [](const std::string& s) {
        fs::remove_all(s);
        put(s, "not a folder");
    }));
    return cases;
}

// How a case is to end: "picture" with its size as the line, or "refused" with
// fragments of the error line (those that do not depend on the folder or the XML
// parser's wording).
struct outcome {
    // Compared as a whole with the verdict the test builds. Anything the test appends to that,
    // such as a stray file's name, makes the comparison fail.
    std::string verdict;
    std::vector<std::string> fragments;
};

const outcome picture_beside{"picture", {"40 x 30"}};  // the size of the picture beside the document
const outcome default_picture{"picture", {"400 x 300"}};

outcome refused(std::vector<std::string> fragments) { return {"refused", std::move(fragments)}; }

// The table is built once, on the first call. A label listed twice would be kept only once by the
// map, which the comparison of sizes in the test then shows.
const std::map<std::string, outcome>& expected_outcomes()
{
    static const std::string not_regular = "it is not a regular file";
    static const std::string xml_error = "XML error in";
    static const std::string no_faces = "nothing to render: the document has no visible faces";
    static const std::map<std::string, outcome> table = {
        {"the_box_scene", picture_beside},
        {"diffuse_1e30", picture_beside},
        {"specular_1e30", picture_beside},
        {"reflection_1e30", picture_beside},
        {"specular_sharpness_negative", picture_beside},
        {"backlight_1e30", picture_beside},
        {"refraction_1e30_transparent", picture_beside},
        {"refraction_0_transparent", picture_beside},
        {"diffuse_negative", picture_beside},
        {"diffuse_colour_negative", picture_beside},
        {"transparency_1e30", picture_beside},
        {"plane_light_position_is_its_focus", picture_beside},
        {"light_intensity_3e38", refused({"property \"intensity\" is beyond the largest emission"})},
        {"control_characters_in_a_name_xml_1_1", picture_beside},
        {"two_thousand_dangling_references", picture_beside},
        {"a_model_with_two_parents", refused({"already inserted model in group_model \"g1\""})},
        {"a_group_its_own_child", refused({"reference cycle through object \"g1\""})},
        {"references_300_deep", picture_beside},
        {"a_vertex_that_is_nan", refused({"property \"verteces\" holds a vertex that is not a finite point"})},
        {"a_face_index_beyond_int", refused({"face vertex index out of range"})},
        {"a_singular_model_matrix", refused({"not a regular matrix"})},
        {"a_thousand_objects_of_unknown_classes", picture_beside},
        {"render_counts_beyond_int", refused({"property \"thread_count\" is out of range"})},
        {"thread_count_huge", picture_beside},
        {"entity_expansion", refused({"has a document type declaration"})},
        {"external_entity", refused({xml_error, "external entity"})},
        {"truncated_half_way", refused({xml_error})},
        {"background_image_is_a_pipe", picture_beside},
        {"background_image_is_a_folder", picture_beside},
        {"background_pnm_of_30000_squared", picture_beside},
        {"background_rgba_png_of_16384_squared", picture_beside},
        {"picture_beside_is_a_pipe", refused({"cannot write file", not_regular})},
        {"picture_beside_is_a_folder", refused({"cannot write file", not_regular})},
        // The picture takes the link's place: the device it named is neither read nor written.
        {"picture_beside_links_to_a_device", default_picture},
        {"picture_beside_is_garbage", default_picture},
        {"empty_document", refused({xml_error})},
        {"binary_document", refused({xml_error})},
        {"utf16_document", refused({xml_error})},
        {"document_is_a_pipe", refused({"cannot read file", not_regular})},
        {"document_is_a_folder", refused({"cannot read file", "it is a folder"})},
        {"document_links_to_a_device", refused({"cannot read file", not_regular})},
        {"document_link_to_nothing", refused({"cannot read file", "No such file or directory"})},
        {"document_sparse_600_mb", refused({"cannot read file", "it is too large (600 MB; the limit is 512 MB)"})},
        {"obj_quad", default_picture},
        {"obj_index_beyond_every_integer", refused({"face reference out of range in line 5"})},
        {"obj_negative_index_before_the_first", refused({"vertex reference -9 out of range in line 5"})},
        {"obj_nan_vertex", default_picture},
        {"obj_without_faces", refused({no_faces})},
        {"obj_binary_garbage", refused({no_faces})},
        {"obj_control_characters_in_group", default_picture},
        {"obj_coordinates_near_float_max", default_picture},
        {"obj_one_triangle_20000_times", default_picture},
        {"obj_300_groups", default_picture},
        {"obj_is_a_pipe", refused({"cannot read obj file", not_regular})},
        {"obj_is_a_folder", refused({"cannot read obj file", "it is a folder"})},
        {"mqo_one_object", default_picture},
        {"mqo_nested_300_deep", default_picture},
        {"mqo_control_characters_in_names", default_picture},
        {"mqo_bad_header", refused({"invalid mqo header"})},
        {"mqo_depth_jump", refused({"invalid object depth in line 16 in object \"o1\""})},
        {"mqo_vertex_count_2_to_40", default_picture},
        {"mqo_is_a_pipe", refused({"cannot read mqo file", not_regular})},
        {"dxf_one_face", default_picture},
        {"dxf_garbage", refused({"invalid number \"not a number\" in line 8"})},
        {"dxf_empty", refused({no_faces})},
        // Damaged settings never keep the good document from rendering.
        {"settings_recent_file_count_99", picture_beside},
        {"settings_recent_file_count_33", picture_beside},
        {"settings_recent_file_count_negative", picture_beside},
        {"settings_history_size_negative", picture_beside},
        {"settings_window_30000_squared", picture_beside},
        {"settings_config_is_a_folder", picture_beside},
        {"settings_config_is_a_pipe", picture_beside},
        {"settings_config_links_to_a_device", picture_beside},
        {"settings_config_sparse_300_mb", picture_beside},
        {"settings_config_binary", picture_beside},
        {"settings_layout_and_keys_are_folders", picture_beside},
        {"settings_folder_is_a_file", picture_beside},
    };
    return table;
}

// exit_code starts at -1, the value the test also reads as a run that did not end in time.
struct batch_result {
    std::string label;
    int exit_code = -1;
    double seconds = 0;
    std::string verdict;  // "picture", "refused", or what went wrong
    std::string line;     // the error line, or the picture's size
};

// The names under `folder`, walked without following links.
std::set<std::string> names_under(const std::string& folder)
{
    std::set<std::string> names;
    std::error_code ignored;
    // The overloads with an error code are used so that a folder that cannot be read, or vanishes,
    // ends the walk instead of throwing and losing the rest of the batch.
    for (auto it = fs::recursive_directory_iterator(folder, fs::directory_options::skip_permission_denied, ignored);
         it != fs::recursive_directory_iterator(); it.increment(ignored)) {
        names.insert(fs::relative(it->path(), folder).string());
        // Keeps the walk from entering a link, which could lead outside the test folder, and from
        // trying to open anything that is not a folder.
        if (it->is_symlink(ignored) || !it->is_directory(ignored)) it.disable_recursion_pending();
    }
    return names;
}

// What each name under `folder` is (kind, size, time of its last change, where a
// link leads), walked without following links.
std::map<std::string, std::string> state_under(const std::string& folder)
{
    std::map<std::string, std::string> state;
    const auto describe = [](const std::string& path) {
        struct stat s {};
        // lstat describes a link itself, where stat would describe its target. It does not open
        // the file either, so a pipe cannot block it.
        if (::lstat(path.c_str(), &s) != 0) return std::string("gone");
        std::ostringstream out;
        out << "mode " << std::oct << s.st_mode << std::dec << ", " << s.st_size << " bytes, changed "
            << s.st_mtim.tv_sec << "." << s.st_mtim.tv_nsec;
        if (S_ISLNK(s.st_mode)) out << ", to " << fs::read_symlink(path).string();
        return out.str();
    };
    // A folder's own time changes when an entry is added or removed, so even a temporary file that
    // was created and deleted again during the run leaves a trace.
    state["."] = describe(folder);
    for (const std::string& name : names_under(folder)) state[name] = describe(folder + "/" + name);
    return state;
}

// Each case gets fresh folders, is built, run and judged, and its result is kept for the table at
// the end. The judging uses EXPECT, so one bad input does not stop the others.
TEST(hostile_batch, every_input_renders_a_sound_picture_or_fails_with_one_clear_line)
{
    ASSERT_TRUE(fs::exists(program_path())) << "build the program first: " << program_path();
    const std::vector<batch_case> cases = batch();
    ASSERT_GE(cases.size(), 60u);
    ASSERT_EQ(expected_outcomes().size(), cases.size()) << "every case has one expected outcome";
    std::vector<batch_result> results;
    const std::string root = test::make_temp_dir("pelarn-hostile-batch");
    for (const batch_case& c : cases) {
        SCOPED_TRACE(c.label);
        const std::string folder = root + "/" + c.label;
        // The home folder and the output file lie next to the case's folder, not in it, so they
        // are not mistaken for files the program left behind.
        const std::string home = folder + "-home";
        fs::create_directories(folder);
        fs::create_directories(home + "/.pelarn");
        // The input must exist before the two snapshots are taken, otherwise its own files would
        // count as left behind or as changed settings.
        const std::string input = c.make(folder, home);
        const std::set<std::string> before = names_under(folder);
        const std::map<std::string, std::string> settings_before = state_under(home);

        const auto start = std::chrono::steady_clock::now();
        // prlimit sets the limit and then becomes the program, whose arguments follow the "--".
        // HOME leads the program to the case's own settings folder, so the user's is not involved.
        const test::child_result run =
            test::run_child({"/usr/bin/prlimit", address_space_limit, "--", program_path(), input, "--render"},
                            {{"HOME", home}, {"LANG", "C.UTF-8"}}, {"DISPLAY", "WAYLAND_DISPLAY"},
                            folder + "-output.txt", batch_timeout_ms);
        batch_result r;
        r.label = c.label;
        r.exit_code = run.exit_code;
        r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

        // Only a line that begins with "error: " counts, while warnings are counted below wherever
        // they occur in the output.
        std::vector<std::string> error_lines;
        std::istringstream lines(run.output);
        for (std::string line; std::getline(lines, line);)
            if (line.rfind("error: ", 0) == 0) error_lines.push_back(line);
        std::size_t warning_lines = 0;
        for (std::size_t at = run.output.find("warning: "); at != std::string::npos;
             at = run.output.find("warning: ", at + 1))
            ++warning_lines;

        // What the folder holds afterwards: what it held, and the picture of a success.
        std::set<std::string> after = names_under(folder);
        const std::string picture = input + ".exr";
        const std::string picture_name = fs::path(picture).filename().string();
        // The picture is excused only after a success. If a render fails and still leaves a new
        // picture, that picture counts as a stray file.
        if (run.exit_code == render_succeeded) after.erase(picture_name);
        for (const std::string& name : before) after.erase(name);

        if (run.exit_code == -1) {
            r.verdict = "did not end within 60 s";
        } else if (run.exit_code == render_succeeded) {
            hdri image;
            try {
                exr_file::read(picture, image);
                // An image of width 0 is not sound, although the loop would find nothing wrong in
                // it. The loop stops at the first bad value; isfinite turns away NaN as well as
                // infinity.
                bool sound = image.width() > 0;
                for (int i = 0; i < image.pixel_count() && sound; ++i) {
                    const color_t<float>& p = image.data()[i];
                    sound = std::isfinite(p.r) && std::isfinite(p.g) && std::isfinite(p.b) && p.r >= 0 && p.g >= 0 &&
                            p.b >= 0;
                }
                r.verdict = sound ? "picture" : "picture with non-finite or negative values";
                r.line = std::to_string(image.width()) + " x " + std::to_string(image.height());
            } catch (const std::exception& e) {
                r.verdict = std::string("unreadable picture: ") + e.what();
            }
        } else if (run.exit_code == render_failed) {
            r.line = error_lines.empty() ? "" : error_lines.front();
            // Exactly one error line is required: none leaves the user without a reason, several
            // are not one clear line. The pattern then looks for text such as "file.cpp:12:".
            if (error_lines.size() != 1)
                r.verdict = std::to_string(error_lines.size()) + " error lines";
            else if (std::regex_search(r.line, std::regex("[A-Za-z_]+\\.(cpp|h):[0-9]+:")))
                r.verdict = "error line names a source location";
            else
                r.verdict = "refused";
        } else {
            r.verdict = "exit code " + std::to_string(run.exit_code);
        }
        // These additions turn even a correct "picture" or "refused" into a verdict that no entry
        // of the table has, so the comparison below fails and shows why. Only the first stray name
        // is given.
        if (!after.empty()) r.verdict += " (left " + *after.begin() + ")";
        if (warning_lines > 50) r.verdict += " (" + std::to_string(warning_lines) + " warning lines)";
        // Settings folders: nothing in place of a special file, no temporary file.
        for (const std::string& name : names_under(home))
            if (name.find(".tmp-") != std::string::npos) r.verdict += " (left " + name + ")";
        // is_character_file follows links, but "zero" is the node itself, so a regular file in its
        // place means that the program wrote over the device.
        if (fs::exists(home + "/.pelarn/zero") && !fs::is_character_file(home + "/.pelarn/zero"))
            r.verdict += " (replaced the device)";
        if (fs::exists(folder + "/zero") && !fs::is_character_file(folder + "/zero")) r.verdict += " (replaced the device)";
        // A command line render keeps no settings: the settings folder, damaged or not,
        // is left as it was.
        EXPECT_EQ(state_under(home), settings_before) << "the render changed the settings folder";

        const auto expected = expected_outcomes().find(c.label);
        // An ASSERT, because the iterator is dereferenced right after it.
        ASSERT_NE(expected, expected_outcomes().end()) << "no expected outcome";
        EXPECT_EQ(r.verdict, expected->second.verdict) << run.output;
        // The line is checked only when both verdicts agree, as its meaning depends on them: for a
        // picture it is the size, to be matched exactly, and for a refusal the fragments only have
        // to occur in it.
        if (r.verdict == "picture" && expected->second.verdict == "picture") {
            EXPECT_EQ(r.line, expected->second.fragments.front());
        } else if (r.verdict == "refused" && expected->second.verdict == "refused") {
            for (const std::string& fragment : expected->second.fragments)
                EXPECT_NE(r.line.find(fragment), std::string::npos) << "no \"" << fragment << "\" in: " << r.line;
        }
        EXPECT_LT(r.seconds, 60.0);
        results.push_back(r);
    }
    std::cout << "\n" << results.size() << " hostile inputs:\n";
    for (const batch_result& r : results) {
        char seconds[16];
        std::snprintf(seconds, sizeof seconds, "%5.1f s", r.seconds);
        std::cout << "  " << r.label << ": " << r.verdict << ", " << seconds << ", exit " << r.exit_code
                  << (r.line.empty() ? "" : ": " + r.line) << "\n";
    }
    // Reached only if no ASSERT has ended the test; after such an end the folders and outputs
    // remain for inspection.
    fs::remove_all(root);
}

} // namespace hostile_batch
} // namespace pelarn
