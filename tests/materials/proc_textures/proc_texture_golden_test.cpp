// Each texture's picture of the plane z = 0 (its 32 x 32 thumbnail rendering)
// against a stored PNG. To write the stored pictures again after a deliberate
// change of a pattern, run this program with PELARN_WRITE_GOLDEN_IMAGES=1 and
// look at every picture before keeping it.
#include <cstdlib>
#include <functional>
#include <memory>
#include <ostream>
#include <string>

#include <gtest/gtest.h>
#include <wx/imagpng.h>

#include "materials/proc_textures/proc_texture_test_support.h"

namespace pelarn::test {
namespace {

// Used both to render and to read back, so changing it means writing the stored pictures again.
constexpr int golden_size = 32;
// Channels may differ by this much (rounding of a different compiler or flags),
// and this many pixels by more (samples that sit on a pattern edge).
constexpr int channel_tolerance = 2;
// Counted in pixels, not channels: 8 of the 32 * 32 = 1024 may be off.
constexpr int outlier_pixels_allowed = 8;

// The name serves as file name and test name, so it must be unique and hold only letters, digits
// and underscores.
struct golden_case {
    std::string name;  // the PNG's base name
    std::function<proc_texture*()> make;
};

void PrintTo(const golden_case& c, std::ostream* os)
{
    *os << c.name;
}

// Wraps construction and settings into a factory that returns a new texture on each call; an empty
// configure leaves the defaults.
template <class T>
std::function<proc_texture*()> make_golden_case(std::function<void(T&)> configure = nullptr)
{
    return [configure] {
        auto* t = new T;
        if (configure) configure(*t);
        return t;
    };
}

const color_t<float> orange(1.0f, 0.6f, 0.1f);
const color_t<float> navy(0.05f, 0.1f, 0.4f);

// PELARN_TEST_DATA_DIR comes from the build and must expand to a string.
std::string golden_path(const std::string& name)
{
    return std::string(PELARN_TEST_DATA_DIR) + "/materials/proc_textures/" + name + ".png";
}

// Every test calls this, so the lookup keeps a second handler from being added. wxImage owns the
// handler once it is registered.
void ensure_png_handler()
{
    if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG)) wxImage::AddHandler(new wxPNGHandler);
}

class proc_texture_golden_test : public ::testing::TestWithParam<golden_case> {};

TEST_P(proc_texture_golden_test, picture_matches_the_stored_image)
{
    ensure_png_handler();
    const std::unique_ptr<proc_texture> texture(GetParam().make());
    const wxImage picture = texture->render_thumbnail(golden_size);
    ASSERT_TRUE(picture.IsOk());
    const std::string path = golden_path(GetParam().name);

    // Only the presence of the variable counts, so a value of 0 writes too. The branch comes
    // before loading, so a new texture needs no stored picture yet.
    if (std::getenv("PELARN_WRITE_GOLDEN_IMAGES")) {
        ASSERT_TRUE(picture.SaveFile(wxString::FromUTF8(path.c_str()), wxBITMAP_TYPE_PNG)) << path;
        // Skipping ends the test here and keeps a writing run from being reported as a passed
        // comparison.
        GTEST_SKIP() << "wrote " << path;
    }

    wxImage stored;
    ASSERT_TRUE(stored.LoadFile(wxString::FromUTF8(path.c_str()), wxBITMAP_TYPE_PNG)) << path;
    // Both sizes must be confirmed first, as the loop below indexes the two raw buffers by
    // golden_size alone.
    ASSERT_EQ(stored.GetWidth(), golden_size);
    ASSERT_EQ(stored.GetHeight(), golden_size);
    // wxImage stores three bytes per pixel, red, green and blue, without row padding. The pointers
    // stay owned by the images.
    const unsigned char* want = stored.GetData();
    const unsigned char* got = picture.GetData();
    int outliers = 0;
    for (int i = 0; i < golden_size * golden_size; ++i) {
        for (int channel = 0; channel < 3; ++channel) {
            // A stored 100 against a rendered 102 passes; 103 makes the pixel an outlier.
            if (std::abs(int(want[i * 3 + channel]) - int(got[i * 3 + channel])) > channel_tolerance) {
                ++outliers;
                // Leaving the channel loop counts a pixel once, even if all three channels differ.
                break;
            }
        }
    }
    EXPECT_LE(outliers, outlier_pixels_allowed) << "pixels differing from " << path;
}

INSTANTIATE_TEST_SUITE_P(
    textures, proc_texture_golden_test,
    ::testing::Values(
        golden_case{"check_texture", make_golden_case<check_texture>()},
        golden_case{"dot_texture", make_golden_case<dot_texture>([](dot_texture& t) {
                        // A shift above 0 brings the noise jitter of the dots into the picture.
                        t.set_shift(0.5f);
                        t.set_color1(orange);
                        t.set_color2(navy);
                    })},
        golden_case{"lattice_texture", make_golden_case<lattice_texture>([](lattice_texture& t) {
                        t.set_lattice_width(0.2f);
                        t.set_color1(orange);
                        t.set_color2(navy);
                    })},
        golden_case{"marble_texture", make_golden_case<marble_texture>([](marble_texture& t) {
                        t.set_variation(0.05f);
                        t.set_color2(color_t<float>(0.3f, 0.3f, 0.35f));
                    })},
        golden_case{"noise_texture", make_golden_case<noise_texture>([](noise_texture& t) { t.set_size(vector(50, 50, 50)); })},
        golden_case{"windy_texture", make_golden_case<windy_texture>()},
        golden_case{"wrinkled_texture", make_golden_case<wrinkled_texture>([](wrinkled_texture& t) {
                        t.set_color1(orange);
                        t.set_color2(navy);
                    })}),
    [](const ::testing::TestParamInfo<golden_case>& info) { return info.param.name; });

} // namespace
} // namespace pelarn::test
