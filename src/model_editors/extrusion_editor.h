// The extrusion tool: a left drag in element mode copies the selected points, lines or
// faces of the extrudable models at the press, moves the copies while the mouse moves
// (along the element normals by a distance from the drag, or by a free drag vector
// that the handle can hold to one axis) and finishes them at the release, all in one
// history group "extrusion". The option panel runs the same three steps at once.
//
// The models that began are remembered at the begin, and only they are moved and
// ended: a model that refused (a skinned mesh) holds no extrusion to end, and a change
// of the selection or of the edit mode during the drag must not leave the group open
// or reach models that never began. The end closes the group on every path.
#pragma once
#include <vector>

#include <boost/signals2/connection.hpp>

#include "model_editors/model_editor.h"
#include "model_editors/xyz_handle.h"
#include "models/tools/extrusion_settings.h"

namespace pelarn {

class extrudable;

class extrusion_editor : public model_editor {
public:
    PELARN_DECLARE_TYPE();

    extrusion_editor();
    ~extrusion_editor() override;

    std::string name() const override { return "extrusion_editor"; }
    wxString title() const override;
    wxString help_text() const override;

    void activate() override;
    void deactivate() override;
    void on_right_click(model_view& view) override;
    void on_drag_begin(model_view& view) override;
    void on_drag(model_view& view) override;
    void on_drag_end(model_view& view) override;
    void draw(model_view_drawing& d) override;
    bool hit_test_handle(int x, int y, int range, model_view& view, object*& handle, int& part, int& layer,
                         float& depth) override;
    void next_mode() override;
    void on_handle_menu(model_view& view, int id) override;

    extrusion_target_type target_type() const { return settings_.target_type; }
    void set_target_type(const extrusion_target_type& t) { set_property(settings_.target_type, t, "target_type"); }
    extrusion_move_type move_type() const { return settings_.move_type; }
    void set_move_type(const extrusion_move_type& t) { set_property(settings_.move_type, t, "move_type"); }
    float move_along_normal() const { return settings_.move_along_normal; }
    void set_move_along_normal(const float& d) { set_property(settings_.move_along_normal, d, "move_along_normal"); }
    vector move_vector() const { return settings_.move_vector; }
    void set_move_vector(const vector& v) { set_property(settings_.move_vector, v, "move_vector"); }

    xyz_handle& handle() { return handle_; }

    // Opens the group "extrusion" and begins an extrusion on every extrudable model
    // among the selected ones and their descendants; an extrusion still open is ended
    // first.
    void begin_extrusion();
    // Moves the extrusions of the models that began by the current settings.
    void update_extrusion();
    // Ends them and closes the group; nothing when no extrusion is open.
    void end_extrusion();
    bool extruding() const { return extruding_; }

private:
    extrusion_settings settings_;
    xyz_handle handle_;
    bool extruding_ = false;
    bool rotating_handle_ = false;
    std::vector<extrudable*> began_;
    // The handle's place at the press: the drag vector is measured at its depth.
    vector drag_origin_;
    boost::signals2::scoped_connection own_connection_;
};

// Runs a whole extrusion with the editor's settings: begin now, update, and the end
// when the scope closes, also while an exception unwinds.
class extrusion_scope {
public:
    explicit extrusion_scope(extrusion_editor& editor) : editor_(editor) { editor_.begin_extrusion(); }
    // Lets an error of the end through unless another exception is already unwinding.
    ~extrusion_scope() noexcept(false);
    extrusion_scope(const extrusion_scope&) = delete;
    extrusion_scope& operator=(const extrusion_scope&) = delete;

private:
    extrusion_editor& editor_;
};

} // namespace pelarn
