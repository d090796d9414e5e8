// Every model kind shows its own 16 x 16 picture from the resource folder, read
// once for the whole process.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/object.h"
#include "models/model.h"
#include "models/model_icon.h"
#include "models/model_test_fixture.h"

namespace pelarn::test {
namespace {

struct icon_case {
    const char* class_name;  // the root model is the static one, not made by name
    const char* file_name;
};

void PrintTo(const icon_case& c, std::ostream* os) { *os << c.class_name; }

class model_icon_test : public model_test, public ::testing::WithParamInterface<icon_case> {
protected:
    const model& subject()
    {
        if (std::string(GetParam().class_name) == "root_model") return *root();
        const type_record* type = find_type(GetParam().class_name);
        EXPECT_NE(type, nullptr);
        made_.reset(dynamic_cast<model*>(type->factory()));
        EXPECT_NE(made_, nullptr);
        return *made_;
    }

private:
    std::unique_ptr<model> made_;
};

TEST_P(model_icon_test, is_the_class_s_picture_read_once)
{
    const model& m = subject();
    const wxImage first = m.icon();
    ASSERT_TRUE(first.IsOk()) << GetParam().file_name;
    EXPECT_EQ(first.GetWidth(), 16);
    EXPECT_EQ(first.GetHeight(), 16);
    // The picture of the file, not some other class's.
    const wxImage file = load_model_icon(GetParam().file_name);
    ASSERT_TRUE(file.IsOk());
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(first.GetData()), 16 * 16 * 3),
              std::string(reinterpret_cast<const char*>(file.GetData()), 16 * 16 * 3));
    // Shared, not read again: a second call hands out the same pixels.
    EXPECT_TRUE(m.icon().IsSameAs(first));
}

INSTANTIATE_TEST_SUITE_P(
    kinds, model_icon_test,
    ::testing::Values(icon_case{"root_model", "root_model.png"}, icon_case{"group_model", "group_model.png"},
                      icon_case{"polygon_mesh", "polygon_mesh.png"}, icon_case{"camera", "camera.png"},
                      icon_case{"directional_light", "directional_light.png"},
                      icon_case{"point_light", "point_light.png"}, icon_case{"line_light", "line_light.png"},
                      icon_case{"plane_light", "plane_light.png"},
                      icon_case{"ambient_light", "ambient_light.png"}, icon_case{"skeleton", "skeleton.png"},
                      icon_case{"template_plane", "template_plane.png"}),
    [](const ::testing::TestParamInfo<icon_case>& info) { return std::string(info.param.class_name); });

TEST(model_icon, a_missing_file_gives_an_empty_picture)
{
    EXPECT_FALSE(load_model_icon("no_such_icon.png").IsOk());
}

} // namespace
} // namespace pelarn::test
