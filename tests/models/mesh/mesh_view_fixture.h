// Views with hand-computable projections for the mesh interaction tests, and a test
// base that starts every test from the default class-wide view settings.
//
// The axis view looks along -z at the origin, 200 x 100 pixels, one world unit per
// pixel: window x = 100 + x, window y = 50 - y, depth = 1 - z.
// The perspective view's own camera stands at (0, 0, 100) looking at the origin with
// zoom 40, 400 x 300 pixels over a 400 x 300 render image (12.5 pixels per film
// unit): window x = 200 + 500 x / (100 - z), window y = 150 - 500 y / (100 - z),
// depth = 100 - z, near limit 40.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "core/model_view_drawing.h"
#include "models/mesh_test_fixture.h"
#include "models/mover.h"
#include "models/offset_mover.h"
#include "models/view/model_view.h"

namespace pelarn::test {

class mesh_view_test : public mesh_test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Restores every class-wide view setting and the render image size.
    static void reset_views();

    std::unique_ptr<model_view> axis_view();
    std::unique_ptr<model_view> perspective_view();

    // Element edit mode (1) until the end of the test.
    static void use_element_mode();
};

// The unit cube's eight corners scaled to [-10, 10]^3 (faces: cube_faces()).
std::vector<vector> centred_box_positions();

// A quad in the plane z = `z` over [x0, x1] x [y0, y1], counter-clockwise seen from +z.
void add_quad(std::vector<vector>& positions, std::vector<face>& faces, float x0, float y0, float x1, float y1,
              float z);

} // namespace pelarn::test
