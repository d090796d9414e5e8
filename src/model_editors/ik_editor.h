// Poses a skeleton by inverse kinematics: a drag moves a target point from the
// first selected joint found in the scene (the skeleton itself need not be selected)
// by the pointer movement, optionally along one axis of the handle shown there, and
// the joint's ancestors turn so that it follows. Each drag, and each "Move" of the
// option panel, is one history group "inverse kinematics". Element mode only.
//
// The skeleton whose joint edit a drag opened is remembered and closed at the
// release (or when the view loses the mouse), whatever the selection has become:
// looking it up again could miss it and leave the skeleton "being edited" and the
// group open for good.
#pragma once
#include <boost/signals2/connection.hpp>

#include "core/vector.h"
#include "model_editors/model_editor.h"
#include "model_editors/xyz_handle.h"

namespace pelarn {

class joint;
class skeleton;

class ik_editor : public model_editor {
public:
    PELARN_DECLARE_TYPE();

    ik_editor();
    ~ik_editor() override;

    std::string name() const override { return "ik_editor"; }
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
    void on_handle_menu(model_view& view, int id) override;

    vector start_pos() const { return start_pos_; }
    void set_start_pos(const vector& p) { set_property(start_pos_, p, "start_pos"); }
    vector current_pos() const { return current_pos_; }
    void set_current_pos(const vector& p) { set_property(current_pos_, p, "current_pos"); }
    int ancestor_depth() const { return ancestor_depth_; }
    // A value below 1 is stored as 1.
    void set_ancestor_depth(const int& depth);

    // The first selected joint of the first skeleton in the tree's depth-first order.
    static joint* find_target_joint();
    // Solves once towards "current_pos" as one undo step (the panel's "Move").
    void move_joint();

    xyz_handle& handle() { return handle_; }
    bool dragging() const { return open_skeleton_ != nullptr; }

private:
    void close_drag();

    vector start_pos_;
    vector current_pos_;
    int ancestor_depth_ = 3;
    xyz_handle handle_;
    // The skeleton whose joint edit the running drag opened, and the joint dragged.
    pelarn::skeleton* open_skeleton_ = nullptr;
    int dragged_joint_id_ = -1;
    boost::signals2::scoped_connection model_connection_;
};

} // namespace pelarn
