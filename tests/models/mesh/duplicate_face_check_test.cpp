/*
 * Checks that `has_duplicate_faces` compares faces as sets of vertices, so neither the starting
 * corner nor the winding matters, first on a table of small cases and then on a long list.
 */
#include "models/mesh/duplicate_face_check.h"

#include <gtest/gtest.h>

namespace pelarn::test {
namespace {

// The corner count is set along with the indices; slots beyond it aren't filled in, so a
// comparison must stop at `angle_count`.
face face_on(const std::vector<int>& corners)
{
    face f;
    f.angle_count = static_cast<int>(corners.size());
    for (int k = 0; k < f.angle_count; ++k) f.vertex_indices[k] = corners[k];
    return f;
}

struct duplicate_case {
    const char* name;
    std::vector<std::vector<int>> faces;
    bool repeated;
};

class duplicate_face_check_test : public ::testing::TestWithParam<duplicate_case> {};

TEST_P(duplicate_face_check_test, finds_two_faces_on_the_same_vertices)
{
    std::vector<face> faces;
    for (const auto& corners : GetParam().faces) faces.push_back(face_on(corners));
    EXPECT_EQ(has_duplicate_faces(faces), GetParam().repeated);
}

// Sharing vertices is not enough: a triangle on three corners of a quad is a different face.
// GoogleTest needs the case names unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(
    cases, duplicate_face_check_test,
    ::testing::Values(duplicate_case{"none", {}, false}, duplicate_case{"one", {{0, 1, 2}}, false},
                      duplicate_case{"same", {{0, 1, 2}, {3, 4, 5}, {0, 1, 2}}, true},
                      duplicate_case{"turned", {{0, 1, 2, 3}, {2, 3, 0, 1}}, true},
                      duplicate_case{"reversed", {{0, 1, 2}, {2, 1, 0}}, true},
                      duplicate_case{"sharing_three_of_four", {{0, 1, 2, 3}, {0, 1, 2}}, false},
                      duplicate_case{"neighbours", {{0, 1, 2}, {0, 2, 3}, {1, 2, 3}}, false}),
    [](const ::testing::TestParamInfo<duplicate_case>& info) { return std::string(info.param.name); });

TEST(duplicate_face_check, a_large_grid_has_none_until_one_face_is_repeated)
{
    std::vector<face> faces;
    // Successive triangles share two vertices, yet no set of three repeats.
    for (int i = 0; i < 100000; ++i) faces.push_back(face_on({i, i + 1, i + 2}));
    EXPECT_FALSE(has_duplicate_faces(faces));
    // Face 50000 again, with its corners turned.
    faces.push_back(face_on({50002, 50000, 50001}));
    EXPECT_TRUE(has_duplicate_faces(faces));
}

} // namespace
} // namespace pelarn::test
