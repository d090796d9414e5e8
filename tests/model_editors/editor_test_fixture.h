// The common ground of the editor tests: an empty document and history, the editor
// manager back at its defaults, views whose projections can be worked out by hand,
// a small test mesh, and a driver that feeds an editor a drag as the view would.
//
// The axis view (Front) looks along -z at the origin, 200 x 100 pixels, one world unit
// per pixel: window x = 100 + x, window y = 50 - y.
// The perspective view's own camera stands at (0, 0, 100) looking at the origin with
// zoom 40, 400 x 300 pixels over a 400 x 300 render image: window x = 200 + 500 x /
// (100 - z), window y = 150 - 500 y / (100 - z); at z = 0 one pixel is 0.2 units.
#pragma once
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "core/screen_point.h"
#include "core/vector.h"
#include "model_editors/model_editor.h"
#include "model_editors/model_editor_manager.h"
#include "models/polygon_mesh.h"
#include "models/view/model_view.h"

namespace pelarn::test {

class editor_test : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    static std::unique_ptr<model_view> axis_view();
    static std::unique_ptr<model_view> perspective_view();

    // A 3 x 3 grid of vertices in the plane z = 0 at x, y in {-10, 0, 10} (index
    // 3 * row + column, rows from y = -10 up) with four quads, in the document under
    // the root. Vertices 0, 1, 3 and 4 are selected; 4 is fixed as well.
    polygon_mesh* add_grid_mesh();

    // Makes the editor the manager's and the current one; the fixture deletes it.
    template <class Editor>
    Editor* install()
    {
        auto* e = new Editor();
        model_editor_manager::instance().add_editor(e);
        model_editor_manager::instance().set_current(e);
        return e;
    }

    // A left press at `from` that picked `pressed` (part `part`) with the modifier code
    // `code`, a drag in `steps` moves to `to` with the keys `held` down during the
    // moves, and the release, fed to the editor as the model view feeds it.
    static void drag(model_editor& editor, model_view& view, screen_point from, screen_point to, int code,
                     object* pressed, int part, int steps = 4, int held = -1);

    // Every vertex position, bit for bit comparable.
    static std::vector<vector> positions(const polygon_mesh& mesh);
    // Exact equality of two position lists, float bits included.
    static bool same_bits(const std::vector<vector>& a, const std::vector<vector>& b);
};

// |a - b| within the tolerance.
::testing::AssertionResult near_vector(const vector& a, const vector& b, float tolerance = 1e-5f);

} // namespace pelarn::test
