/*
 * Runs small Python scripts against the pixel classes image, hdri and depth_buffer, and compares
 * what they print, raise and save with what is expected. Expected text is compared whole, so a
 * call that wrongly succeeds or fails shows as a changed or absent line. The file tests use a
 * folder made for each test: pictures are written there from C++ or from a script, a script loads
 * and saves them, and wxImage reads the results back in the test process as an independent judge.
 * That judge needs the toolkit's image handlers registered before it reads or writes a format
 * itself.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <wx/image.h>
#include <wx/mstream.h>
#include <wx/palette.h>

#include "materials/image_handlers.h"
#include "python/gui/toolkit_assertions.h"
#include "python/script_test.h"
#include "support/ordinary_pictures.h"
#include "support/picture_headers.h"
#include "support/test_helpers.h"
#include "util/error.h"

namespace pelarn::test {
namespace {

// Gives each test an empty folder of its own, besides the interpreter set-up of script_test, so
// that files of one test can't be mistaken for those of another. The folder goes again in
// TearDown, in the reverse order of SetUp.
class image_classes_test : public script_test {
protected:
    void SetUp() override
    {
        script_test::SetUp();
        folder_ = make_temp_dir("pelarn-image-classes");
    }
    void TearDown() override
    {
        std::filesystem::remove_all(folder_);
        script_test::TearDown();
    }
    // The result is pasted into single-quoted Python literals, so neither the folder nor the name
    // may hold a quote or a backslash. An empty name gives the folder with a trailing slash, which
    // one script uses as the first part of os.path.join.
    std::string path(const std::string& name) const { return folder_ + "/" + name; }

    // "<Python class>: <message>" of what the statement raises, without the source
    // file and line of the message.
    static std::string raised_message(const std::string& statement)
    {
        // The second line carries four spaces of its own, so both lines make one block only as
        // long as raised_by places the text it is given at that depth. A statement of several
        // lines would need the same indent on each.
        const std::string raised = raised_by("import pelarn_api as P\n    " + statement);
        // The first ": " ends the class name, and later ones belong to the message. Text without
        // one is returned unchanged, so an empty result, meaning that nothing was raised, stays
        // empty; the GIF test below relies on that.
        const auto colon = raised.find(": ");
        if (colon == std::string::npos) return raised;
        // The + 2 keeps the colon and the space with the class name, and hands only the rest to
        // message_of_error_text.
        return raised.substr(0, colon + 2) + message_of_error_text(raised.substr(colon + 2));
    }

private:
    std::string folder_;
};

// hdri and depth_buffer share their pixel-buffer members; the table runs the same
// script over both, with a pixel value of each kind.
struct pixel_buffer_case {
    const char* class_name;
    // A Python expression, pasted where the script knows the module as P. It must differ from the
    // pixel of a new buffer, or the check that a copy lacks it would show nothing.
    const char* value;
    // What print shows for a pixel nobody has set.
    const char* printed;
};

class pixel_buffer_classes_test : public image_classes_test,
                                  public ::testing::WithParamInterface<pixel_buffer_case> {};

// The copy b is taken before a[1, 2] is written, so "True False" shows that the two hold separate
// pixels. Scaling 2 x 3 to 4 x 6 doubles each side, which spreads pixel (1, 2) over columns 2 to 3
// and rows 4 to 5; hence a[3, 5] has the value.
TEST_P(pixel_buffer_classes_test, size_pixels_copies_and_positions)
{
    const pixel_buffer_case& c = GetParam();
    const std::string cls = std::string("P.") + c.class_name;
    // The first key list stays well formed but leaves the 2 x 3 buffer: one past each side, a
    // negative column, which must not count from the end as in a Python list, and a row whose
    // product with the width no longer fits in 32 signed bits. The second list has keys of the
    // wrong shape: a two-letter string, a lone number, a fraction, a single coordinate and an
    // integer beyond 64 bits.
    const script_result r = run("import pelarn_api as P\n"
                                "a = " + cls + "(2, 3)\n"
                                "print(a.width, a.height, a.pixel_count, " + cls + "().pixel_count)\n"
                                "b = " + cls + "(a)\n"
                                "a[1, 2] = " + c.value + "\n"
                                "print(a[1, 2] == " + c.value + ", b[1, 2] == " + c.value + ")\n"
                                "errors = []\n"
                                "for key in ((2, 0), (0, 3), (-1, 0), (0, 2 ** 31 - 1)):\n"
                                "    try:\n"
                                "        a[key]\n"
                                "    except IndexError as e:\n"
                                "        errors.append(str(e).endswith('invalid pixel position'))\n"
                                "for key in ('ab', 5, (1.5, 0), (0,), (0, 2 ** 70)):\n"
                                "    try:\n"
                                "        a[key] = " + c.value + "\n"
                                "    except (TypeError, IndexError, OverflowError) as e:\n"
                                "        errors.append(type(e).__name__)\n"
                                "print(errors)\n"
                                "try:\n"
                                "    " + cls + "(-1, 2)\n"
                                "except ValueError as e:\n"
                                "    print(str(e).endswith('negative size'))\n"
                                "a.scale(4, 6); print(a.width, a.height, a[3, 5] == " + c.value + ")\n"
                                "a.resize(1, 1); print(a.pixel_count, a[0, 0] == " + c.value + ")\n"
                                "print(" + cls + "(2, 2)[1, 1])\n");
    // The four True stand for the positions outside the buffer, the five names for the malformed
    // keys in their order. A key that was accepted would add nothing to the list and so shorten
    // it.
    EXPECT_EQ(r.out, std::string("2 3 6 0\n"
                                 "True False\n"
                                 "[True, True, True, True, 'TypeError', 'TypeError', 'TypeError', 'IndexError', 'OverflowError']\n"
                                 "True\n"
                                 "4 6 True\n"
                                 "1 False\n") +
                         c.printed + "\n")
        << r.err;
}

// A depth_buffer pixel is a plain number and prints as 0.0, while an hdri pixel is a colour and
// prints as three components.
INSTANTIATE_TEST_SUITE_P(both, pixel_buffer_classes_test,
                         ::testing::Values(pixel_buffer_case{"hdri", "P.color(0.5, 1, 2)", "(0, 0, 0)"},
                                           pixel_buffer_case{"depth_buffer", "7.5", "0.0"}));

// Checks the way out to a file and to an 8-bit image and back, then the tone curve as an argument
// of save and as a change in place. The failed load at the end must leave e with its earlier width
// of 3.
TEST_F(image_classes_test, an_hdri_saves_loads_and_converts)
{
    // The curve runs straight from (0, 0) to (1, 0.5), so it halves values in that range. It is
    // passed to save first and applied to h afterwards; had save altered h itself, the last pixel
    // printed would be quartered, (0.25, 0.125, 0), instead of halved.
    const script_result r = run("import pelarn_api as P\n"
                                "h = P.hdri(3, 2); h[0, 0] = P.color(1, 0.5, 0); h[2, 1] = P.color(4, 0, 0)\n"
                                "h.save('" + path("a.exr") + "'); e = P.hdri(); e.load('" + path("a.exr") + "')\n"
                                "print(e.width, e.height, e[0, 0], e[2, 1])\n"
                                "img = h.to_image(); print(img.width, img.height, img[0, 0], img[2, 1])\n"
                                "back = img.to_hdri(); print(back.width, back.height, back[0, 0].r, back[1, 1])\n"
                                "dark = P.tone_curve([(0, 0), (1, 0.5)]); dark.interpolation_type = "
                                "P.tone_curve_interpolation_type.linear\n"
                                "h.save('" + path("toned.png") + "', tone=dark)\n"
                                "t = P.image(); t.load('" + path("toned.png") + "'); print(t[0, 0])\n"
                                "h.apply_tone_curve(dark); print(h[0, 0])\n"
                                "try:\n"
                                "    h.save('" + path("x.png") + "', tone=5)\n"
                                "except TypeError:\n"
                                "    print('not a curve')\n"
                                "try:\n"
                                "    e.load('" + path("missing.png") + "')\n"
                                "except RuntimeError:\n"
                                "    print('missing', e.width)\n");
    // The EXR file keeps the 4 that lies beyond 1, while to_image limits it to 255. Fractions are
    // cut off, not rounded: 0.5 x 255 = 127.5 gives 127, and after the curve 0.25 x 255 = 63.75
    // gives 63.
    EXPECT_EQ(r.out, "3 2 (1, 0.5, 0) (4, 0, 0)\n"
                     "3 2 (255, 127, 0) (255, 0, 0)\n"
                     "3 2 1.0 (0, 0, 0)\n"
                     "(127, 63, 0)\n"
                     "(0.5, 0.25, 0)\n"
                     "not a curve\n"
                     "missing 3\n")
        << r.err;
}

// Both ways to a pixel, the pixel method and the index, must see the same data and refuse the same
// positions. Here a bad position raises ValueError, unlike the IndexError of the pixel buffers
// above. The copy keeps (9, 8, 7) although the original is painted black afterwards.
TEST_F(image_classes_test, image_pixels_and_positions)
{
    const script_result r = run("import pelarn_api as P\n"
                                "i = P.image(3, 2)\n"
                                "print(i.width, i.height, i.pixel(2, 1), i[0, 0])\n"
                                "i.pixel(2, 1, P.byte_color(1, 2, 3)); i[0, 1] = P.byte_color(9, 8, 7)\n"
                                "print(i.pixel(2, 1), i[0, 1])\n"
                                "c = i.copy(); i[0, 1] = P.byte_color(0, 0, 0); print(c[0, 1])\n"
                                "errors = []\n"
                                "for f in (lambda: i.pixel(-1, 0), lambda: i.pixel(3, 0), lambda: i[0, 2],\n"
                                "          lambda: i.pixel(0, 2, P.byte_color(1, 1, 1))):\n"
                                "    try:\n"
                                "        f()\n"
                                "    except ValueError as e:\n"
                                "        errors.append(str(e).endswith('invalid pixel position'))\n"
                                "print(errors)\n"
                                "i.scale(6, 4); print(i.width, i.height)\n"
                                "i.scale(0, 4); print(i.width, i.height)\n");
    // Scaling to 0 x 4 leaves an image of 0 x 0, not one that still reports a height of 4.
    EXPECT_EQ(r.out, "3 2 (0, 0, 0) (0, 0, 0)\n"
                     "(1, 2, 3) (9, 8, 7)\n"
                     "(9, 8, 7)\n"
                     "[True, True, True, True]\n"
                     "6 4\n"
                     "0 0\n")
        << r.err;
}

// The list fills the image row by row: with red, blue, red, blue, pixel (1, 0) is the second
// entry, blue, where filling by columns would make it red. The fifth entry is beyond the four
// pixels and is ignored.
TEST_F(image_classes_test, create_from_a_pixel_list)
{
    // Each refused list must leave the image as it was. The one ending in 'x' tests this hardest,
    // since three good reds come before it: storing them while reading would turn (1, 0) from blue
    // to red. A generator is refused because the length is asked for first.
    const script_result r = run("import pelarn_api as P\n"
                                "i = P.image()\n"
                                "red, blue = P.byte_color(255, 0, 0), P.byte_color(0, 0, 255)\n"
                                "print(i.create(2, 2, [red, blue, red, blue, P.byte_color(1, 1, 1)]), i[1, 0], i[1, 1])\n"
                                "def fails(f):\n"
                                "    try:\n"
                                "        f()\n"
                                "    except Exception as e:\n"
                                "        return type(e).__name__ + ': ' + str(e).split(': ')[-1]\n"
                                "print(fails(lambda: i.create(2, 2, [red, red, red])))\n"
                                "print(fails(lambda: i.create(-1, 2, [])))\n"
                                "print(fails(lambda: i.create(2, 2, [red, red, red, 'x'])))\n"
                                "print(fails(lambda: i.create(2, 2, (red for k in range(4)))))\n"
                                "print(i.width, i[1, 0])\n"
                                "print(i.create(3, 1), i.width, i[2, 0])\n"
                                "print(i.create(0, 5), i.width, i.height)\n");
    // A create without a list gives black pixels. One with a zero side returns False rather than
    // raising, and empties the image.
    EXPECT_EQ(r.out, "True (0, 0, 255) (0, 0, 255)\n"
                     "ValueError: too short pixel list\n"
                     "ValueError: negative size given\n"
                     "TypeError: a pixel must be a byte_color\n"
                     "TypeError: object of type 'generator' has no len()\n"
                     "2 (0, 0, 255)\n"
                     "True 3 (0, 0, 0)\n"
                     "False 0 0\n")
        << r.err;
}

TEST_F(image_classes_test, sizes_past_the_renderers_limit_are_refused_not_wrapped)
{
    // 65536 x 65536 x 3 bytes wraps to 0 in 32 bits.
    const script_result r = run("import pelarn_api as P\n"
                                "i = P.image(2, 2)\n"
                                "for f in (lambda: i.create(65536, 65536, []), lambda: i.create(65536, 65536),\n"
                                "          lambda: P.image(65536, 65536), lambda: i.scale(65536, 65536),\n"
                                "          lambda: i.create(10001, 1)):\n"
                                "    try:\n"
                                "        f()\n"
                                "    except ValueError as e:\n"
                                "        print('above the renderer' in str(e), i.width, i.height)\n");
    // One line for each refused call, with the size of i after it, so a call that goes through
    // shows as a lacking line. The number of pixels, 65536 x 65536, wraps to 0 too, and an empty
    // list would then seem long enough; the size has to be judged before the list. The last call
    // is one pixel beyond the limit of 10000 on a side.
    EXPECT_EQ(r.out, "True 2 2\nTrue 2 2\nTrue 2 2\nTrue 2 2\nTrue 2 2\n")
        << r.err;
}

// An image can be empty because it was never given a size or because destroy was called, and both
// must behave alike. Copying and converting give empty results, whereas scaling, saving and
// reading a pixel raise errors.
TEST_F(image_classes_test, an_empty_image_never_reaches_the_toolkit)
{
    const script_result r = run("import pelarn_api as P\n"
                                "i = P.image(); j = P.image(2, 2); j.destroy()\n"
                                "for e in (i, j):\n"
                                "    print(e.width, e.height, e.copy().width, e.to_hdri().pixel_count)\n"
                                "def fails(f):\n"
                                "    try:\n"
                                "        f()\n"
                                "    except Exception as e:\n"
                                "        return type(e).__name__ + ': ' + str(e).split(': ', 1)[-1]\n"
                                "print(fails(lambda: i.scale(2, 2)))\n"
                                "print(fails(lambda: i.save('" + path("empty.png") + "')).endswith('empty.png: the picture has no pixels'))\n"
                                "print(fails(lambda: i[0, 0]))\n"
                                "print(P.hdri().to_image().width)\n");
    EXPECT_EQ(r.out, "0 0 0 0\n"
                     "0 0 0 0\n"
                     "ValueError: empty image\n"
                     "True\n"
                     "ValueError: invalid pixel position\n"
                     "0\n")
        << r.err;
    // The refusal has to come before the file is opened for writing, or an empty file would be
    // left behind.
    EXPECT_FALSE(std::filesystem::exists(path("empty.png")));
    EXPECT_EQ(r.err, "") << "no toolkit assertion was printed";
}

// PNG must bring each sampled pixel back, while for JPEG only the files are compared: no quality
// given equals quality 100 byte for byte, and quality 10 gives a smaller file. The quality is
// passed once by position and once by name, so both ways are covered.
TEST_F(image_classes_test, image_files_round_trip_and_failures_keep_the_image)
{
    const script_result r = run("import pelarn_api as P, os\n"
                                "i = P.image(16, 16)\n"
                                "for y in range(16):\n"
                                "    for x in range(16):\n"
                                "        i[x, y] = P.byte_color(x * 16, y * 16, (x * y) % 256)\n"
                                "i.save('" + path("a.png") + "')\n"
                                "j = P.image(); j.load('" + path("a.png") + "')\n"
                                "print(j.width, j.height, j[15, 3], j[7, 9])\n"
                                "i.save('" + path("default.jpg") + "'); i.save('" + path("best.jpg") + "', 100)\n"
                                "i.save('" + path("poor.jpg") + "', quality=10)\n"
                                "read = lambda n: open(os.path.join('" + path("") + "', n), 'rb').read()\n"
                                "print(read('default.jpg') == read('best.jpg'), len(read('poor.jpg')) < len(read('best.jpg')))\n"
                                "try:\n"
                                "    j.load('" + path("missing.png") + "')\n"
                                "except RuntimeError as e:\n"
                                "    print(str(e).endswith('failed to load image: " + path("missing.png") + ": No such file or directory'), j.width)\n"
                                "try:\n"
                                "    i.save('" + path("a.unknownformat") + "')\n"
                                "except RuntimeError as e:\n"
                                "    print(str(e).endswith('failed to save image: " + path("a.unknownformat") +
                                    ": no picture format has the extension \"unknownformat\"'))\n");
    // The third channel is x * y modulo 256, so pixel (15, 3) has 45 and (7, 9) has 63. The 16
    // after the missing file is the width j had before the failed load.
    EXPECT_EQ(r.out, "16 16 (240, 48, 45) (112, 144, 63)\n"
                     "True True\n"
                     "True 16\n"
                     "True\n")
        << r.err;
}

// The toolkit's XPM writer names colours with keys that hold '*' and '/' once a
// picture has many colours (here 100 x 50 pixels of 5,000); the picture reads back
// as it was saved.
TEST_F(image_classes_test, an_xpm_picture_the_image_saved_loads_with_its_pixels)
{
    // The columns give 100 values of red and the rows 50 of green, none above 255, so the 5,000
    // pixels all differ in colour. The script also looks for a comment mark in the saved text;
    // without one there, reading the picture back would say nothing about such keys.
    const std::string file = path("many.xpm");
    const script_result r = run("import pelarn_api as P\n"
                                "i = P.image(100, 50)\n"
                                "for y in range(50):\n"
                                "    for x in range(100):\n"
                                "        i[x, y] = P.byte_color(x * 2, y * 5, (x + y) % 7)\n"
                                "i.save('" + file + "')\n"
                                "text = open('" + file + "').read()\n"
                                "j = P.image(); j.load('" + file + "')\n"
                                "same = all(j[x, y] == i[x, y] for y in range(50) for x in range(100))\n"
                                "print(j.width, j.height, same, '*/' in text or '/*' in text, text.split('\\n')[3])\n");
    // The last part is the XPM size line: width, height, number of colours and characters for each
    // key.
    EXPECT_EQ(r.out, "100 50 True True \"100 50 5000 2\",\n") << r.err;
}

// A picture saved again after a load is written as the toolkit alone writes what it
// read: with what its reading kept beside the pixels, a palette PNG as a palette PNG
// with its transparent entry, a resolution as that resolution.
struct kept_on_saving {
    // Ends the names of the files made for the case; the part before the dot names the test.
    const char* name;
    // Paints the picture it is given and sets the options that the toolkit's PNG writer acts on.
    std::function<void(wxImage&)> make;
    std::vector<std::string> chunks; // those the picture saved again holds
};

// GoogleTest finds this overload by the argument's type and shows the name when it reports a
// parameter, instead of the raw bytes of the struct.
void PrintTo(const kept_on_saving& c, std::ostream* os) { *os << c.name; }

class kept_on_saving_test : public image_classes_test, public ::testing::WithParamInterface<kept_on_saving> {};

// The same original goes two ways: loaded and saved by the toolkit into memory, and loaded and
// saved by a script into a file. The two results must be equal to the byte, so whatever the
// toolkit keeps on reading has to survive the way through the script's image.
TEST_P(kept_on_saving_test, a_loaded_picture_saves_as_the_toolkit_alone_saves_it)
{
    // Comes before the first SaveFile, since wxImage can write and read only formats whose handler
    // is registered.
    ensure_image_handlers();
    wxImage made(12, 10);
    GetParam().make(made);
    const std::string original = path(std::string("original_") + GetParam().name);
    ASSERT_TRUE(made.SaveFile(wxString::FromUTF8(original), wxBITMAP_TYPE_PNG));
    // The toolkit alone: loaded and saved again in this process.
    wxImage alone;
    ASSERT_TRUE(alone.LoadFile(wxString::FromUTF8(original), wxBITMAP_TYPE_PNG));
    wxMemoryOutputStream out;
    ASSERT_TRUE(alone.SaveFile(out, wxBITMAP_TYPE_PNG));
    // The string is sized before the copy because CopyTo fills a buffer that already exists and
    // does not enlarge it.
    std::string expected(static_cast<std::size_t>(out.GetLength()), '\0');
    out.CopyTo(&expected[0], expected.size());
    const std::string saved = path(std::string("saved_") + GetParam().name);
    const script_result r = run("import pelarn_api as P\n"
                                "i = P.image(); i.load('" + original + "'); i.save('" + saved + "')\n");
    ASSERT_FALSE(r.raised) << r.err;
    const std::string written = read_file(saved);
    // Each chunk is looked for in the expected bytes as well. If the toolkit itself dropped it,
    // both files could be equal without it, and the comparison below would pass with nothing
    // having been kept.
    for (const std::string& chunk : GetParam().chunks) {
        EXPECT_NE(expected.find(chunk), std::string::npos) << chunk;
        EXPECT_NE(written.find(chunk), std::string::npos) << chunk;
    }
    EXPECT_TRUE(written == expected);
}

// Five colours, the first of them transparent.
void paint_palette_picture(wxImage& picture)
{
    // Creates the alpha channel; the call with a position further down needs one to write into.
    picture.SetAlpha();
    for (int y = 0; y < picture.GetHeight(); ++y)
        for (int x = 0; x < picture.GetWidth(); ++x) {
            // Steps through the five colours along a row and shifts by two with each row. At (1,
            // 2) it is 5 % 5 = 0, a transparent pixel; at (0, 2) it is 4, which gives (200, 95,
            // 30).
            const int colour = (x + 2 * y) % 5;
            picture.SetRGB(x, y, 50 * colour, 255 - 40 * colour, 30);
            picture.SetAlpha(x, y, colour == 0 ? 0 : 255);
        }
    picture.SetOption(wxIMAGE_OPTION_PNG_FORMAT, wxPNG_TYPE_PALETTE);
}

// 300 x 150 pixels an inch.
void paint_resolution_picture(wxImage& picture)
{
    // The blue value exceeds a byte towards the far corner and keeps its low 8 bits: at (11, 9) it
    // is 7 * 11 * 9 = 693, stored as 181.
    for (int y = 0; y < picture.GetHeight(); ++y)
        for (int x = 0; x < picture.GetWidth(); ++x) picture.SetRGB(x, y, 20 * x, 25 * y, 7 * x * y);
    picture.SetOption(wxIMAGE_OPTION_RESOLUTIONUNIT, wxIMAGE_RESOLUTION_INCHES);
    // The two resolutions differ, so a mix-up of the axes would change the file.
    picture.SetOption(wxIMAGE_OPTION_RESOLUTIONX, 300);
    picture.SetOption(wxIMAGE_OPTION_RESOLUTIONY, 150);
}

INSTANTIATE_TEST_SUITE_P(
    pictures, kept_on_saving_test,
    ::testing::Values(kept_on_saving{"palette.png", paint_palette_picture, {"PLTE", "tRNS"}},
                      kept_on_saving{"resolution.png", paint_resolution_picture, {"pHYs"}}),
    [](const ::testing::TestParamInfo<kept_on_saving>& info) {
        // GoogleTest allows only letters, digits and underscores in the name of a parameter, so
        // the dot and the extension are cut off.
        std::string name = info.param.name;
        return name.substr(0, name.find('.'));
    });

// Ordinary pictures whose reading keeps what describes the file rather than the
// pixels the program holds (a colour map beyond the 256 colours a writer indexes, a
// TIFF's CMYK or 16-bit grey samples), or a small palette or alpha, loaded by a script
// and saved twice in every format the toolkit writes without loss: both saves are
// byte-equal, and each reads back, by the toolkit alone, with the pixels the toolkit
// alone reads from the original (the colours, but for a transparent pixel's, which
// the XPM writer does not keep; the alpha too in a format that holds it; and in a GIF
// which pixels are transparent, those of alpha below half among them). A GIF is written from the palette of the pictures
// with one (masked icons and cursors too, whose transparent pixels take a colour of no
// entry), and from the pictures' own colours for the others, which have few. (The
// toolkit's icon and cursor writers change colours of their own; JPEG loses them.)
struct saved_again {
    // The file name the picture is written under, extension included.
    const char* name;
    // Called in the test body, once the image handlers are registered. transparent_gif depends on
    // that, as it saves through the toolkit; the parameters themselves are set up before any test
    // runs.
    std::function<std::string()> bytes;
};

void PrintTo(const saved_again& c, std::ostream* os) { *os << c.name; }

class saved_again_test : public image_classes_test, public ::testing::WithParamInterface<saved_again> {};

// The toolkit's own reading of the original is the measure. A script loads the same file and saves
// it twice in each format, then the toolkit reads the first copy back and each pixel is compared
// with that measure.
TEST_P(saved_again_test, reads_back_with_the_loaded_pixels_in_every_format_and_saves_byte_equal)
{
    ensure_image_handlers();
    const std::string original = path(GetParam().name);
    // The stream is a temporary and closes at the end of this statement, so the bytes are on disk
    // before anything loads the file.
    std::ofstream(original, std::ios::binary) << GetParam().bytes();
    wxImage loaded;
    ASSERT_TRUE(loaded.LoadFile(wxString::FromUTF8(original))) << "the toolkit reads the picture";
    const std::vector<std::string> formats = {"bmp", "gif", "pcx", "png", "pnm", "tga", "tif", "xpm"};
    // Saved under one name: the XPM writer names the picture's variable after its file.
    std::filesystem::create_directory(path("one"));
    std::filesystem::create_directory(path("two"));
    std::string list;
    for (const std::string& format : formats) list += "'" + format + "', ";
    // An error is printed and not passed on, so one refused format doesn't keep the others from
    // being tried, and its reason appears in the output shown on failure.
    const script_result r = run("import pelarn_api as P\n"
                                "i = P.image(); i.load('" + original + "')\n"
                                "for f in (" + list + "):\n"
                                "    try:\n"
                                "        i.save('" + path("one/saved.") + "' + f); i.save('" + path("two/saved.") + "' + f)\n"
                                "        print(f, 'saved')\n"
                                "    except RuntimeError as e:\n"
                                "        print(f, 'refused', e)\n");
    ASSERT_FALSE(r.raised) << r.err;
    for (const std::string& format : formats) {
        SCOPED_TRACE(format);
        const bool saved = r.out.find(format + " saved\n") != std::string::npos;
        ASSERT_TRUE(saved) << r.out;
        EXPECT_TRUE(read_file(path("one/saved." + format)) == read_file(path("two/saved." + format)))
            << "two saves differ";
        wxImage back;
        ASSERT_TRUE(back.LoadFile(wxString::FromUTF8(path("one/saved." + format))));
        ASSERT_EQ(back.GetSize(), loaded.GetSize());
        // Widened before multiplying. It is also the number of alpha bytes, one for each pixel.
        const std::size_t pixels = std::size_t(loaded.GetWidth()) * loaded.GetHeight();
        std::size_t differing = 0;
        for (int y = 0; y < loaded.GetHeight(); ++y)
            for (int x = 0; x < loaded.GetWidth(); ++x) {
                const int r = loaded.GetRed(x, y), g = loaded.GetGreen(x, y), b = loaded.GetBlue(x, y);
                // A GIF keeps a pixel of alpha below half as a transparent one.
                const bool clear = format == "gif" && loaded.HasAlpha() && loaded.GetAlpha(x, y) < 128;
                // Pixels left out of the colour comparison: those of the mask colour in any
                // format, and for GIF those of low alpha. An alpha of 127 counts as transparent,
                // 128 as opaque.
                const bool masked = clear || (loaded.HasMask() && r == loaded.GetMaskRed() &&
                                              g == loaded.GetMaskGreen() && b == loaded.GetMaskBlue());
                // Adds one for a pixel with any channel changed; the condition converts to 0 or 1.
                differing += !masked && (back.GetRed(x, y) != r || back.GetGreen(x, y) != g || back.GetBlue(x, y) != b);
                // A pixel that was transparent by its alpha must come back in the mask colour, as
                // a GIF read by the toolkit marks transparency with a mask and not with alpha.
                differing += clear && !(back.HasMask() && back.GetRed(x, y) == back.GetMaskRed() &&
                                        back.GetGreen(x, y) == back.GetMaskGreen() &&
                                        back.GetBlue(x, y) == back.GetMaskBlue());
            }
        EXPECT_EQ(differing, 0u) << "pixels read back with other colours";
        if (format == "gif" && loaded.HasMask()) {
            ASSERT_TRUE(back.HasMask()) << "the transparency is lost";
            std::size_t otherwise = 0;
            for (int y = 0; y < loaded.GetHeight(); ++y)
                for (int x = 0; x < loaded.GetWidth(); ++x) {
                    // A wxImage mask is a colour, and a pixel is transparent when it has that
                    // colour. Each picture is tested against its own mask colour, since the two
                    // may differ while the same pixels are transparent.
                    const auto masked = [x, y](const wxImage& p) {
                        return p.GetRed(x, y) == p.GetMaskRed() && p.GetGreen(x, y) == p.GetMaskGreen() &&
                               p.GetBlue(x, y) == p.GetMaskBlue();
                    };
                    // Unequal in either direction counts, both transparency lost and transparency
                    // gained.
                    otherwise += masked(loaded) != masked(back);
                }
            EXPECT_EQ(otherwise, 0u) << "pixels read back transparent where they were not, or the reverse";
        }
        if (loaded.HasAlpha() && (format == "png" || format == "tga" || format == "tif")) {
            ASSERT_TRUE(back.HasAlpha());
            // The length is passed because alpha data may hold zero bytes, at which a plain C
            // string would end.
            EXPECT_EQ(std::string(reinterpret_cast<const char*>(back.GetAlpha()), pixels),
                      std::string(reinterpret_cast<const char*>(loaded.GetAlpha()), pixels));
        }
    }
}

// Samples of 23 x 11 pixels, `per_pixel` bytes each, every byte a pattern of its place.
std::string sample_bytes(int per_pixel)
{
    std::string bytes(23 * 11 * per_pixel, '\0');
    // The i / 5 term keeps the pattern from repeating every 256 bytes, as i * 7 alone would: byte
    // 0 is 0, while byte 256 is 1792 + 51 = 1843, whose low 8 bits are 51.
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7 + i / 5);
    return bytes;
}

// A 9 x 7 grey PNG with alpha, each byte a pattern of its place.
std::string grey_alpha_png()
{
    std::vector<std::string> rows;
    for (int y = 0; y < 7; ++y) {
        std::string row;
        // The grey value reaches at most 8 * 29 + 6 * 3 = 250. The alpha falls from 255 to 255 - 8
        // * 6 * 4 = 63, passing the limit the GIF comparison uses: at (8, 4) it is 127,
        // transparent there, and at (6, 5) it is 135, opaque.
        for (int x = 0; x < 9; ++x) row += picture_bytes({(x * 29 + y * 3) & 255, 255 - x * y * 4});
        rows.push_back(row);
    }
    return png_file(9, 7, 8, 4, rows);
}

// A 6 x 5 GIF of a four-colour palette, one of them transparent, as the toolkit writes it.
std::string transparent_gif()
{
    wxImage picture(6, 5);
    // The palette and the pixels are filled from the same arrays, so each pixel has exactly the
    // colour of an entry.
    unsigned char red[4] = {10, 200, 30, 40}, green[4] = {20, 0, 250, 40}, blue[4] = {30, 100, 0, 40};
    picture.SetPalette(wxPalette(4, red, green, blue));
    // The index runs through the 30 pixels row by row and picks entry i % 4, so pixels 3, 7, 11
    // and so on have the last entry, (40, 40, 40), which the mask colour below makes transparent.
    for (int i = 0; i < 30; ++i) picture.SetRGB(i % 6, i / 6, red[i % 4], green[i % 4], blue[i % 4]);
    picture.SetMaskColour(40, 40, 40);
    wxMemoryOutputStream out;
    // EXPECT and not ASSERT, because ASSERT returns without a value and can't be used in a
    // function that returns a string.
    EXPECT_TRUE(picture.SaveFile(out, wxBITMAP_TYPE_GIF));
    std::string bytes(static_cast<std::size_t>(out.GetLength()), '\0');
    out.CopyTo(&bytes[0], bytes.size());
    return bytes;
}

INSTANTIATE_TEST_SUITE_P(
    pictures, saved_again_test,
    ::testing::Values(saved_again{"map300.tga", [] { return colour_mapped_tga(8, 8, 300); }},
                      saved_again{"map1000.tga", [] { return colour_mapped_tga(8, 8, 1000); }},
                      saved_again{"cmyk.tif", [] { return tiff_file(23, 11, 4, 8, 5, sample_bytes(4)); }},
                      saved_again{"grey16.tif", [] { return tiff_file(23, 11, 1, 16, 1, sample_bytes(2)); }},
                      saved_again{"grey_alpha.tif", [] { return tiff_file(23, 11, 2, 8, 1, sample_bytes(2), true); }},
                      saved_again{"palette1.png", [] { return palette_png(9, 7, 1); }},
                      saved_again{"palette2.png", [] { return palette_png(9, 7, 2); }},
                      saved_again{"palette4.png", [] { return palette_png(9, 7, 4); }},
                      saved_again{"grey_alpha.png", grey_alpha_png},
                      saved_again{"transparent.gif", transparent_gif},
                      saved_again{"masked4.ico", [] { return masked_icon(false, 13, 7, 4, 16); }},
                      saved_again{"masked8.ico", [] { return masked_icon(false, 13, 7, 8, 200); }},
                      saved_again{"masked4.cur", [] { return masked_icon(true, 13, 7, 4, 16); }},
                      saved_again{"masked8.cur", [] { return masked_icon(true, 13, 7, 8, 200); }}),
    [](const ::testing::TestParamInfo<saved_again>& info) {
        // The dot becomes an underscore and the extension stays. Cutting it off, as the suite
        // above does, would give several pictures the same name, such as grey_alpha for the TIFF
        // and the PNG, and GoogleTest requires distinct names.
        std::string name = info.param.name;
        name[name.find('.')] = '_';
        return name;
    });

// An 8-bit icon or cursor whose palette has 256 entries, of which its pixels use 16 or
// all, with transparent pixels (its AND mask) or none, saved as GIF from a script: the
// colours the pixels use decide, not the palette. Written, transparent exactly where
// the icon is, with every pixel's colour where the colours used fit beside the
// transparent entry; 256 used and transparent pixels are reduced, two of the colours
// merged. The writer is never asked for an entry it lacks (each a line on standard
// error).
TEST_F(image_classes_test, a_gif_of_a_full_palette_keeps_its_pixels_and_transparency)
{
    // Setting a handler returns the one in place, which is kept here and put back after the loops.
    const wxAssertHandler_t previous = wxSetAssertHandler(nullptr);
    py::gui::install_toolkit_assert_handler();
    // Summed over all the pictures and judged only at the end.
    std::size_t lines = 0;
    for (const bool transparent : {true, false})
        for (const bool cursor : {false, true})
            for (const std::uint32_t used : {16u, 256u})
                for (const std::uint32_t side : {16u, 64u, 256u}) {
                    const std::string name = std::string(cursor ? "full" : "full_icon") + std::to_string(side) + "_" +
                                             std::to_string(used) + (transparent ? "" : "_opaque");
                    SCOPED_TRACE(name);
                    const std::string original = path(name + (cursor ? ".cur" : ".ico"));
                    const std::string saved = path(name + ".gif");
                    std::ofstream(original, std::ios::binary)
                        << masked_icon(cursor, side, side, 8, 256, transparent, used);
                    ::testing::internal::CaptureStderr();
                    // The script's load and save are the only work done while standard error is
                    // captured, so the toolkit's own reading further down adds nothing to the
                    // count.
                    const std::string raised =
                        raised_message("i = P.image(); i.load('" + original + "'); i.save('" + saved + "')");
                    // Ends the capture before the assertions that can leave the test; a capture
                    // still running would make the next one fail.
                    const std::string written = ::testing::internal::GetCapturedStderr();
                    lines += static_cast<std::size_t>(std::count(written.begin(), written.end(), '\n'));
                    EXPECT_EQ(raised, "");
                    wxImage loaded, back;
                    ASSERT_TRUE(loaded.LoadFile(wxString::FromUTF8(original)));
                    ASSERT_TRUE(back.LoadFile(wxString::FromUTF8(saved)));
                    ASSERT_EQ(back.GetSize(), loaded.GetSize());
                    // HasMask is asked first, so a picture without a mask counts as opaque
                    // throughout and the opaque cases can use the same comparison.
                    const auto masked = [](const wxImage& p, int x, int y) {
                        return p.HasMask() && p.GetRed(x, y) == p.GetMaskRed() && p.GetGreen(x, y) == p.GetMaskGreen() &&
                               p.GetBlue(x, y) == p.GetMaskBlue();
                    };
                    std::size_t transparency_differs = 0, colour_differs = 0;
                    long difference = 0;
                    for (int y = 0; y < int(side); ++y)
                        for (int x = 0; x < int(side); ++x) {
                            transparency_differs += masked(loaded, x, y) != masked(back, x, y);
                            // The colour of a transparent pixel isn't seen, so it counts neither
                            // as changed nor towards the difference.
                            if (masked(loaded, x, y)) continue;
                            const long off = std::abs(loaded.GetRed(x, y) - back.GetRed(x, y)) +
                                             std::abs(loaded.GetGreen(x, y) - back.GetGreen(x, y)) +
                                             std::abs(loaded.GetBlue(x, y) - back.GetBlue(x, y));
                            colour_differs += off != 0;
                            difference += off;
                        }
                    EXPECT_EQ(transparency_differs, 0u) << "pixels read back transparent where they were not, or the reverse";
                    // A GIF's colour table holds 256 entries. With 256 colours and a transparent
                    // entry there is one too many, so only closeness is asked for: the mean
                    // difference for each channel must stay below 1, which for a side of 16 means
                    // a sum below 768. In the other cases everything fits and no pixel may change.
                    if (transparent && used == 256)
                        EXPECT_LT(double(difference) / (3.0 * side * side), 1.0);
                    else
                        EXPECT_EQ(colour_differs, 0u) << "pixels read back with other colours";
                }
    wxSetAssertHandler(previous);
    // The loops make 24 pictures, so even one line of output for each would exceed this bound.
    EXPECT_LT(lines, 20u);
}

// Script images of 1, 200, 256, 300 and 10,000 colours save as GIF: read back, those of
// at most 256 colours pixel-equal, the others reduced to a palette, close to the picture.
TEST_F(image_classes_test, images_of_any_number_of_colours_save_as_gif)
{
    // The script below spells out the same numbers; a count added here needs one there, or its
    // file won't exist.
    const std::vector<int> counts = {1, 200, 256, 300, 10000};
    // The same formula as in the script, as both languages apply these operators in the same
    // order. The low 8 bits of the colour's number go to red and the rest, times 4, to green:
    // number 9999 gives (15, 156, 7). Numbers below 10000 therefore all give different colours.
    const auto colour = [](int k, int n) { return std::array<int, 3>{k % n & 255, (k % n) >> 8 << 2, 7}; };
    const script_result r = run("import pelarn_api as P\n"
                                "for n in (1, 200, 256, 300, 10000):\n"
                                "    i = P.image(100, 100)\n"
                                "    for k in range(10000):\n"
                                "        i[k % 100, k // 100] = P.byte_color(k % n & 255, (k % n) >> 8 << 2, 7)\n"
                                "    i.save('" + path("colours") + "' + str(n) + '.gif')\n");
    ASSERT_FALSE(r.raised) << r.err;
    ensure_image_handlers();
    for (const int n : counts) {
        SCOPED_TRACE(n);
        wxImage back;
        ASSERT_TRUE(back.LoadFile(wxString::FromUTF8(path("colours" + std::to_string(n) + ".gif"))));
        ASSERT_EQ(back.GetSize(), wxSize(100, 100));
        long difference = 0;
        for (int k = 0; k < 10000; ++k) {
            const std::array<int, 3> c = colour(k, n);
            // GetData holds three bytes for each pixel, row by row, so pixel k starts at 3 * k,
            // matching the k % 100 and k // 100 of the script.
            const unsigned char* got = back.GetData() + 3 * k;
            difference += std::abs(got[0] - c[0]) + std::abs(got[1] - c[1]) + std::abs(got[2] - c[2]);
        }
        if (n <= 256)
            EXPECT_EQ(difference, 0) << "pixels read back with other colours";
        else
            EXPECT_LT(double(difference) / 30000.0, 6.0) << "the reduced colours are far from the picture's";
    }
}

// A picture that cannot be read fails with the loader's own text first, the file's
// name in it, and the reason after it: the script image's and the colour image's.
TEST_F(image_classes_test, bad_pictures_fail_with_the_loaders_text_and_the_reason)
{
    // Completes a message that already holds the size. Either limit is enough to refuse a picture:
    // 20000 x 20000 breaks the one on each side, while 6000 x 6000 keeps to it but has 36,000,000
    // pixels, more than the limit in all.
    const std::string limit = " pixels; the limit is 10000 on each side and 33554432 in all)";
    struct bad_picture {
        const char* name;
        std::string bytes;
        std::string reason;
    };
    // The PNM bytes are given with their length, 9 of text and 3 zeros, because the string would
    // otherwise end at the first zero. The oversized pictures have little or nothing after their
    // header, so the size must be refused from the header alone. The cut PNG stops after 20 bytes,
    // inside its first chunk.
    const bad_picture cases[] = {
        {"maxval.ppm", std::string("P6 1 1 0\n\0\0\0", 12),
         "the picture has the maxval 0 (a PNM maxval is 1 to 65535)"},
        {"huge.png", png_header(20000, 20000), "it is too large (20000 x 20000" + limit},
        {"many.tga", tga_header(6000, 6000) + std::string(100, '\0'), "it is too large (6000 x 6000" + limit},
        {"cut.png", png_header(64, 64).substr(0, 20),
         "IHDR: CRC error; Couldn't load a PNG image - file is corrupted or not enough memory."},
        // A byte that is no text among the numbers is named by its code: quoted as it
        // is, it would leave the error without a text.
        {"damaged.ppm", "P3 1 1 255\n1 \xB2 3\n", "the picture holds the byte 0xB2 where a sample should stand"},
    };
    // Both classes must give the same reason for the same file and differ only in the words before
    // it: the image names the bare path, the hdri puts it in quotes.
    for (const bad_picture& c : cases) {
        const std::string p = path(c.name);
        std::ofstream(p, std::ios::binary) << c.bytes;
        EXPECT_EQ(raised_message("P.image().load('" + p + "')"),
                  "RuntimeError: failed to load image: " + p + ": " + c.reason);
        EXPECT_EQ(raised_message("P.hdri().load('" + p + "')"), "RuntimeError: failed to open '" + p + "': " + c.reason);
    }
    // A Radiance file's size line is its header.
    const std::string radiance = path("huge.hdr");
    // Height comes before width in this line. No pixel data follows, so the size must be judged
    // before any pixels are read.
    std::ofstream(radiance, std::ios::binary) << "#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n\n-Y 6000 +X 6000\n";
    EXPECT_EQ(raised_message("P.hdri().load('" + radiance + "')"),
              "RuntimeError: failed to open '" + radiance + "': it is too large (6000 x 6000" + limit);
}

} // namespace
} // namespace pelarn::test
