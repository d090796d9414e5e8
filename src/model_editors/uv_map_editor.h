// Assigns texture coordinates by projection. The user places a projector (a flat
// square, a cylinder or a sphere) in the scene with drags and the handle, then
// applies it: every selected face of every selected mesh (and of every mesh below a
// selected model) gets at each corner the uv the projection gives for the corner's
// global position. The projector is a matrix from the projector's unit frame into
// the scene.
//
// The projector always has an inverse: the setter ignores a singular matrix, and a
// drag step that would make it singular (a scale through 0) keeps the last regular
// projector of the drag, so the mapping never writes NaN or infinite uvs.
#pragma once
#include <boost/signals2/connection.hpp>

#include "core/matrix.h"
#include "core/uv.h"
#include "model_editors/model_editor.h"
#include "model_editors/xyz_handle.h"
#include "models/tools/uv_mapper.h"

namespace pelarn {

// What a drag does to the projector.
enum class uv_map_setting_mode : int { translate = 0, rotate = 1, scale = 2 };

class uv_map_editor : public model_editor {
public:
    PELARN_DECLARE_TYPE();

    // Half the side of the projector's square at start-up and after a reset.
    static constexpr float default_projector_scale = 500.0f;

    uv_map_editor();

    std::string name() const override { return "uv_map_editor"; }
    wxString title() const override;
    wxString help_text() const override;

    void on_drag_begin(model_view& view) override;
    void on_drag(model_view& view) override;
    void draw(model_view_drawing& d) override;
    bool hit_test_handle(int x, int y, int range, model_view& view, object*& handle, int& part, int& layer,
                         float& depth) override;
    void next_mode() override;

    matrix projector_matrix() const { return projector_; }
    // Ignores a matrix without an inverse or with a value that is not finite.
    void set_projector_matrix(const matrix& m);
    uv_map_type map_type() const { return map_type_; }
    void set_map_type(const uv_map_type& t) { set_property(map_type_, t, "map_type"); }
    uv_map_setting_mode setting_mode() const { return setting_mode_; }
    void set_setting_mode(const uv_map_setting_mode& m) { set_property(setting_mode_, m, "setting_mode"); }
    uv uv_min() const { return uv_min_; }
    void set_uv_min(const uv& v) { set_property(uv_min_, v, "uv_min"); }
    uv uv_max() const { return uv_max_; }
    void set_uv_max(const uv& v) { set_property(uv_max_, v, "uv_max"); }

    // The projection of the present settings.
    uv_mapper make_mapper() const;
    // Maps the selected faces of the selected meshes; each changed mesh is its own
    // undo step.
    void apply_mapping();
    void reset_projector();

    static matrix default_projector();
    xyz_handle& handle() { return handle_; }

private:
    void place_handle();

    matrix projector_ = default_projector();
    uv_map_type map_type_ = uv_map_type::plane;
    uv_map_setting_mode setting_mode_ = uv_map_setting_mode::translate;
    uv uv_min_ = uv(0.0f, 0.0f);
    uv uv_max_ = uv(1.0f, 1.0f);
    matrix saved_projector_;
    xyz_handle handle_;
    boost::signals2::scoped_connection own_connection_;
};

} // namespace pelarn
