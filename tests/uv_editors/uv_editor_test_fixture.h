// The common ground of the UV tool tests: an empty document and history, the UV
// editor manager with no tools and its default snapping, a mesh with hand-computable
// uvs, a headless UV view whose mapping is worked out by hand, and a driver that
// feeds a tool a drag as the UV view does.
//
// The view shows uv (0, 0) to (1, 1) on 256 x 256 pixels: uv (u, v) lands on window
// (256 u, 256 (1 - v)), one pixel is 1/256 uv.
//
// The mesh has two unit quads side by side; face 0 has the uvs (0, 0), (0.5, 0),
// (0.5, 0.5), (0, 0.5) and face 1 the uvs (0.5, 0.5), (1, 0.5), (1, 1), (0.5, 1).
// The corners of face 0 are selected, so the selection's mean is (0.25, 0.25).
#pragma once
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "core/screen_point.h"
#include "core/uv.h"
#include "models/polygon_mesh.h"
#include "models/view/uv_view.h"
#include "models/view/uv_view_click_info.h"
#include "uv_editors/uv_editor.h"
#include "uv_editors/uv_editor_manager.h"

namespace pelarn::test {

class uv_editor_test : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // The manager back at construction: no tools, none current, no snapping, 0.05.
    static void reset_uv_editors();

    // The mesh above, in the document under the root and selected.
    static polygon_mesh* add_uv_mesh();
    // A mesh of one quad whose four corners all carry `at`, every corner selected.
    static polygon_mesh* add_stacked_mesh(const uv& at, int corners_selected);

    static std::unique_ptr<uv_view> make_view();

    // Makes the tool the manager's and the current one.
    template <class Editor>
    static Editor* install()
    {
        auto* e = new Editor();
        uv_editor_manager::instance().add_editor(e);
        uv_editor_manager::instance().set_current(e);
        return e;
    }

    // A left press at `from` whose pick gave `pressed`, a drag in `steps` moves to
    // `to` with the keys `held` down (the press's code when negative), and the
    // release, fed to the tool as the UV view feeds it.
    static void drag(uv_editor& editor, uv_view& view, screen_point from, screen_point to, int code,
                     const uv_view_click_info& pressed, int steps = 4, int held = -1);

    // The click entry of a press on the mesh's uvs, and on a handle part.
    static uv_view_click_info mesh_entry(polygon_mesh* mesh);
    static uv_view_click_info handle_entry(object* handle, int part);

    // Every corner uv, face by face.
    static std::vector<uv> uvs(const polygon_mesh& mesh);
    static std::vector<bool> uv_selection(const polygon_mesh& mesh);
    // Bit-equal uv lists.
    static bool same_bits(const std::vector<uv>& a, const std::vector<uv>& b);
};

// The pixel of a uv in the test view.
screen_point uv_test_pixel(float u, float v);

::testing::AssertionResult near_uv(const uv& actual, const uv& expected, float tolerance = 1e-6f);

} // namespace pelarn::test
