// Unify, detach and select-all on the selected meshes: the resulting uv sharing,
// one undo step each that restores the uvs exactly, and no step when nothing moves.
#include "core/history.h"
#include "uv_editors/uv_editor_test_fixture.h"
#include "uv_editors/uv_operations.h"

namespace pelarn::test {
namespace {

using uv_operations_test = uv_editor_test;

TEST_F(uv_operations_test, unify_puts_every_selected_uv_on_the_count_weighted_mean)
{
    polygon_mesh* three = add_stacked_mesh(uv(0, 0), 3);
    polygon_mesh* one = add_stacked_mesh(uv(1, 1), 1);
    const std::vector<uv> before_three = uvs(*three), before_one = uvs(*one);
    int count = 0;
    EXPECT_TRUE(near_uv(selected_uv_center(&count), uv(0.25f, 0.25f)));
    EXPECT_EQ(count, 4);
    unify_uv();
    for (int k = 0; k < 3; ++k) EXPECT_TRUE(near_uv(uvs(*three)[k], uv(0.25f, 0.25f)));
    EXPECT_TRUE(near_uv(uvs(*three)[3], uv(0, 0)));  // not selected
    EXPECT_TRUE(near_uv(uvs(*one)[0], uv(0.25f, 0.25f)));
    ASSERT_EQ(history::instance().count(), 1);
    history::instance().undo();
    EXPECT_TRUE(same_bits(uvs(*three), before_three));
    EXPECT_TRUE(same_bits(uvs(*one), before_one));
}

TEST_F(uv_operations_test, detach_pulls_selected_uvs_a_quarter_of_the_way_to_their_face_centre)
{
    polygon_mesh* mesh = add_uv_mesh();
    // First every selected corner of face 0 shares one point with face 1's first corner.
    unify_uv();
    history::instance().clear();
    const std::vector<uv> unified = uvs(*mesh);
    detach_uv();
    // Face 0's corners all sit on its centre: they stay shared.
    for (int k = 0; k < 4; ++k) EXPECT_TRUE(near_uv(uvs(*mesh)[k], uv(0.25f, 0.25f)));
    ASSERT_EQ(history::instance().count(), 0);
    // Face 1 selected too: its first corner (0.5, 0.5) moves towards (0.75, 0.75).
    mesh->select_uv(mesh->uv_id(1, 0), true);
    detach_uv();
    EXPECT_TRUE(near_uv(uvs(*mesh)[4], uv(0.5625f, 0.5625f)));
    ASSERT_EQ(history::instance().count(), 1);
    history::instance().undo();
    EXPECT_TRUE(same_bits(uvs(*mesh), unified));
}

TEST_F(uv_operations_test, with_nothing_selected_unify_and_detach_leave_no_undo_step)
{
    polygon_mesh* mesh = add_uv_mesh();
    select_all_uv(false);
    for (bool s : uv_selection(*mesh)) EXPECT_FALSE(s);
    const std::vector<uv> before = uvs(*mesh);
    unify_uv();
    detach_uv();
    EXPECT_EQ(history::instance().count(), 0);
    EXPECT_FALSE(history::instance().is_grouping());
    EXPECT_TRUE(same_bits(uvs(*mesh), before));
    select_all_uv(true);
    for (bool s : uv_selection(*mesh)) EXPECT_TRUE(s);
}

} // namespace
} // namespace pelarn::test
