// The base of the UV tools that move uvs. It gives them their transaction:
// `begin_transform` opens a history group named after the tool's title and begins a
// uv move on every selected uv-movable model; the tool's steps then move those
// models' uvs from where they stood at the begin; `end_transform` ends the moves (each
// mesh records one undo record into the group) and closes the group, so a whole drag
// or one button press is one undo step.
//
// The targets are read once, at the begin, and the end works on exactly those: a
// selection change during a drag (a key, a script) would otherwise end moves that
// never began and leave begun ones open. Both ends close everything they opened,
// also when a mesh throws; a second begin closes the open transaction first.
#pragma once
#include <vector>

#include <boost/function.hpp>
#include <boost/signals2/connection.hpp>

#include "core/uv.h"
#include "model_editors/selection_follower.h"
#include "uv_editors/uv_editor.h"

namespace pelarn {

class model;
class uv_handle;
class uv_mover;

class uv_move_editor : public uv_editor {
public:
    ~uv_move_editor() override;

    // The followed point as the selection left it while the tool was current.
    void deactivate() override;
    void on_drag_begin(uv_view& view) override;
    void on_drag_end(uv_view& view) override;

    virtual void begin_transform();
    // Does nothing outside a transform, so a release that began none is harmless.
    virtual void end_transform();

    bool transforming() const { return transforming_; }

protected:
    // Moves the uvs of the transform's targets (only those selected at the begin when
    // the flag is set); nothing outside a transform.
    void move_targets(const uv_mover& mover, bool selected_only);
    // The part of this tool's handle that the press picked, 0 (free) otherwise.
    static int pressed_part(const uv_view& view, const object* handle);
    // The handle at `at`, when the view shows handles: drawn with the stencil test
    // on, or hit-tested.
    static void draw_handle_at(uv_view_drawing& drawing, uv_handle& handle, const uv& at);
    static bool hit_test_handle_at(const screen_point& point, int range, uv_view& view, uv_view_click_info& entry,
                                   uv_handle& handle, const uv& at);
    // For the tool's life: the point the handle is drawn at is the property
    // `property`, and every UV view repaints when it changes; a model's "select" or
    // "uv_selection" event while this tool is current and `follows_selection` marks
    // the point stale, and `take_point` sets it from the selection once after the
    // step, when it is read or the program is idle (selection_follower.h).
    void follow_handle_and_selection(const char* property, boost::function<void()> take_point);
    // The point: worked out first when stale. Every tool's getter of it is this one.
    uv followed_point() const
    {
        follower_.settle();
        return point_;
    }
    // The point set by hand, over a stale one, by the setter rule.
    void set_followed_point(const uv& value)
    {
        follower_.drop();
        set_property(point_, value, point_name_);
    }
    virtual bool follows_selection() const { return true; }
    // The drag vector of the running press, snapped when the manager snaps.
    static uv snapped_drag_vector(const uv_view& view);

    mutable selection_follower follower_{[this] {
        if (take_point_) take_point_();
    }};
    // The point as it stands: read directly only by a drawing pass that settled it.
    uv point_;

private:
    const char* point_name_ = "";
    boost::function<void()> take_point_;
    bool transforming_ = false;
    bool grouping_ = false;
    std::vector<model*> targets_;
    boost::signals2::scoped_connection own_connection_;
    boost::signals2::scoped_connection models_connection_;
};

// Runs begin_transform now and end_transform when it leaves scope, also while an
// exception unwinds: the bracket of the option panels' buttons.
class uv_transform_scope {
public:
    explicit uv_transform_scope(uv_move_editor& editor) : editor_(editor) { editor_.begin_transform(); }
    ~uv_transform_scope() noexcept(false);
    uv_transform_scope(const uv_transform_scope&) = delete;
    uv_transform_scope& operator=(const uv_transform_scope&) = delete;

private:
    uv_move_editor& editor_;
};

} // namespace pelarn
