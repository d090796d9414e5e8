// The move editors that carry an xyz_handle: translation, rotation, scale and magnet.
// What they do alike lives here: the handle takes the orientation the editors share
// when the editor becomes current and hands it on when it stops, the right click
// opens the handle menu, the handle is drawn and picked at the editor's reference
// point while handles are shown, and a Ctrl drag moves that point (along the pressed
// axis when it started on an axis tip) without touching the scene or the history.
//
// The rotation and scale editors keep their reference point as the property
// "center", which follows the selection (not the moved selection) while the editor is
// current; `centered_move_editor` adds that. The translation and magnet editors keep
// theirs as "pos". A point that follows the selection is worked out once after a step,
// however many selection events it fired (selection_follower.h): the editors mark it
// on the events they follow; its one getter here reads it settled and its one setter
// drops the mark, so every editor's accessors of the point keep that rule.
#pragma once
#include <boost/signals2/connection.hpp>

#include "core/vector.h"
#include "model_editors/move_editor.h"
#include "model_editors/selection_follower.h"
#include "model_editors/xyz_handle.h"

namespace pelarn {

class handle_move_editor : public move_editor {
public:
    void deactivate() override;
    void on_right_click(model_view& view) override;
    void on_handle_menu(model_view& view, int id) override;

    xyz_handle& handle() { return handle_; }

protected:
    // `point_name` names the property of the point that follows the selection.
    handle_move_editor(int handle_kind, const char* point_name);

    // The handle takes the shared orientation; part of every `activate`.
    void take_shared_handle_matrix();
    // With the lights on, the handle at p, while the views show handles.
    void draw_handle_at(model_view_drawing& d, const vector& p);
    bool hit_test_handle_at(const vector& p, int x, int y, int range, model_view& view, object*& handle, int& part,
                            int& layer, float& depth);
    // p moved by the view's drag from `start`, on the grid when snapping, along the
    // pressed axis when the press was on one of the handle's tips.
    vector dragged_point(const model_view& view, const vector& start) const;
    // Called for every model property event while this editor is current.
    virtual void on_current_model_property_changed(const property_event_args& e) { (void)e; }
    // Sets the editor's point from the selection; run by the follower when settled.
    virtual void take_selection_point() {}

    // The point that follows the selection: worked out first when stale.
    vector followed_point() const
    {
        follower_.settle();
        return point_;
    }
    // The point set by hand, over a stale one, by the setter rule.
    void set_followed_point(const vector& v)
    {
        follower_.drop();
        set_property(point_, v, point_name_);
    }

    xyz_handle handle_;
    mutable selection_follower follower_{[this] { take_selection_point(); }};
    // The point as it stands: read directly only by a drawing pass that settled it.
    vector point_;

private:
    const char* point_name_;
    boost::signals2::scoped_connection model_connection_;
};

class centered_move_editor : public handle_move_editor {
public:
    // "center" takes the selection centre, the handle the shared orientation.
    void activate() override;
    void draw(model_view_drawing& d) override;
    bool hit_test_handle(int x, int y, int range, model_view& view, object*& handle, int& part, int& layer,
                         float& depth) override;

    vector center() const { return followed_point(); }
    void set_center(const vector& v) { set_followed_point(v); }

protected:
    explicit centered_move_editor(int handle_kind);

    // A Ctrl drag (code 2) moves "center": remember it at the begin, follow the drag.
    // Each returns whether the drag was such a drag.
    bool begin_center_drag(const model_view& view);
    bool drag_center(const model_view& view);

    void on_current_model_property_changed(const property_event_args& e) override;
    void take_selection_point() override;

private:
    vector center_at_drag_start_;
    boost::signals2::scoped_connection own_connection_;
};

} // namespace pelarn
