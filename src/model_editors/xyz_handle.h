// The 3D handle the transforming editors show where they act: three coloured axes
// with a tip each (cones, spheres or cubes) and a box at the centre, always 80 pixels
// long on screen. A press on an axis tip constrains a drag to that axis, a press on
// the centre drags freely; Ctrl+Alt and a drag turn it, and its menu aligns it with
// the selection's normal or resets it. The handle changes nothing in the scene: its
// owner reads the axis and projection it offers.
//
// The orientation always has unit axes and no translation. An axis that points almost
// straight at the viewer is neither drawn nor picked, since a drag along it would
// have no screen direction.
//
// Turning onto a normal that points exactly against the handle's y axis turns by 180
// degrees about the handle's own x axis: the rotation between two opposite directions
// has no axis of its own, and a mirror in its place would carry into every transform
// the editors build from the handle.
#pragma once
#include "core/matrix.h"
#include "core/object.h"
#include "core/vector.h"

class wxWindow;

namespace pelarn {

class model_view;
class model_view_drawing;

class xyz_handle : public object {
public:
    // Parts, as hit tests report them and the drawing names them.
    static constexpr int x_part = 0;
    static constexpr int y_part = 1;
    static constexpr int z_part = 2;
    static constexpr int center_part = 3;
    // Tip kinds.
    static constexpr int cone_tips = 0;
    static constexpr int sphere_tips = 1;
    static constexpr int cube_tips = 2;
    // Screen length of one handle unit, in pixels.
    static constexpr float unit_pixels = 80.0f;
    // Extra pixels of pick range around the handle.
    static constexpr int pick_margin = 6;
    // Menu commands of the handle menu.
    static constexpr int align_to_normal_id = 10000;
    static constexpr int default_direction_id = 10001;

    explicit xyz_handle(int kind);

    vector position() const { return position_; }
    void set_position(const vector& p) { position_ = p; }
    int kind() const { return kind_; }
    void set_kind(int kind) { kind_ = kind; }

    pelarn::matrix matrix() const { return matrix_; }
    // Stores m with its first three columns scaled to unit length and no translation;
    // a matrix with an axis of length 0 or a value that is not finite is ignored.
    void set_matrix(const pelarn::matrix& m);
    pelarn::matrix saved_matrix() const { return saved_matrix_; }

    // The unit direction of axis 0, 1 or 2.
    vector axis(int part) const;

    // Handle drags (Ctrl+Alt): remember the orientation, then turn it from there by
    // the view's whole drag, in steps of 15 degrees while Shift is held.
    void begin_drag();
    void rotate_by_drag(model_view& view);

    // The axis pressed on this handle in the view, else the view direction.
    vector drag_axis(const model_view& view) const;
    // v's component along the axis of part 0, 1 or 2; v itself for any other part.
    vector constrain(const vector& v, int part) const;

    void draw(model_view_drawing& d);
    // The software pick: the centre, then each shown axis tip; each output is written
    // only on a hit and only when given.
    bool hit_test(int x, int y, int range, model_view& view, object** hit, int* part, int* layer, float* depth);

    void popup_menu(wxWindow* window);
    void on_menu(int id);
    void align_to_selection_normal();

    // The placement of the handle in a view: handle space to world, and which axes
    // are shown. `valid` is false where the view gives the handle no size (behind the
    // eye of a perspective camera).
    struct geometry {
        bool valid = false;
        pelarn::matrix world;
        bool shown[3] = {false, false, false};
    };
    geometry geometry_in(const model_view& view) const;
    // The tip of an axis in handle space: the shape the kind draws, placed on it.
    pelarn::matrix tip_matrix(int part) const;

private:
    bool pressed_on_axis(const model_view& view) const;

    vector position_;
    pelarn::matrix matrix_;
    pelarn::matrix saved_matrix_;
    int kind_;
};

} // namespace pelarn
