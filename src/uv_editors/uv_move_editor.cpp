/*
 * Keeps the transaction and the followed handle point that the UV moving tools share. A press runs
 * begin_transform, which fills targets_; drag steps pass movers through move_targets; the release
 * runs end_transform, which empties it again. Separately, follow_handle_and_selection links model
 * events to the follower, which marks the point stale and has it worked out later. The flags
 * transforming_ and grouping_ record how far the opening got, so that closing undoes just that
 * much.
 */
#include "uv_editors/uv_move_editor.h"

#include <exception>
#include <utility>

#include "core/history.h"
#include "models/model.h"
#include "models/uv_movable.h"
#include "models/view/uv_view.h"
#include "models/view/uv_view_drawing.h"
#include "util/string_functions.h"
#include "uv_editors/uv_editor_manager.h"
#include "uv_editors/uv_handle.h"

namespace pelarn {

uv_move_editor::~uv_move_editor() = default;

void uv_move_editor::deactivate() { follower_.settle(); }

void uv_move_editor::on_drag_begin(uv_view&) { begin_transform(); }

void uv_move_editor::on_drag_end(uv_view&) { end_transform(); }

void uv_move_editor::begin_transform()
{
    if (transforming_) end_transform();
    // Set before anything is opened, since the end_transform in the catch block returns at once
    // without it.
    transforming_ = true;
    try {
        history::instance().begin_grouping(to_std_string(title()));
        // Set only after begin_grouping returns, so a throw there does not close a group that
        // never opened.
        grouping_ = true;
        for (model* m : model::selections_with_descendants()) {
            auto* movable = dynamic_cast<uv_movable*>(m);
            if (!movable) continue;
            movable->begin_uv_move();
            // Added only after its begin succeeded; a model whose begin throws is not ended.
            targets_.push_back(m);
        }
    } catch (...) {
        end_transform();
        throw;
    }
}

void uv_move_editor::end_transform()
{
    if (!transforming_) return;
    transforming_ = false;
    std::exception_ptr first;
    // A failure does not stop the loop. If the second and third of three targets throw, all three
    // are still asked to end, the group is closed, and the second's exception is the one rethrown.
    for (model* m : targets_) {
        try {
            dynamic_cast<uv_movable*>(m)->end_uv_move();
        } catch (...) {
            if (!first) first = std::current_exception();
        }
    }
    targets_.clear();
    if (grouping_) {
        grouping_ = false;
        try {
            history::instance().end_grouping();
        } catch (...) {
            if (!first) first = std::current_exception();
        }
    }
    if (first) std::rethrow_exception(first);
}

void uv_move_editor::move_targets(const uv_mover& mover, bool selected_only)
{
    if (!transforming_) return;
    // The cast needs no null check because begin_transform stores only models that passed it.
    for (model* m : targets_) dynamic_cast<uv_movable*>(m)->move_uvs(mover, selected_only);
}

int uv_move_editor::pressed_part(const uv_view& view, const object* handle)
{
    const auto& entries = view.click_entries();
    // A press on empty space or on another object gives 0, which leaves the drag unconstrained.
    if (entries.empty() || entries.front().clicked() != handle || entries.front().ids().empty()) return 0;
    return entries.front().ids().front();
}

void uv_move_editor::draw_handle_at(uv_view_drawing& drawing, uv_handle& handle, const uv& at)
{
    if (!drawing.view() || !drawing.view()->handle_shown()) return;
    drawing.enable_stencil_test(true);
    // The position is written just before each use, here and in the hit test, so the handle is
    // drawn and picked at the point the caller passes.
    handle.position = at;
    handle.draw(drawing);
}

bool uv_move_editor::hit_test_handle_at(const screen_point& point, int range, uv_view& view,
                                        uv_view_click_info& entry, uv_handle& handle, const uv& at)
{
    if (!view.handle_shown()) return false;
    handle.position = at;
    return handle.hit_test(point, range, view, entry);
}

void uv_move_editor::follow_handle_and_selection(const char* property, boost::function<void()> take_point)
{
    take_point_ = std::move(take_point);
    // Only the pointer is kept, so the name must outlive the tool; a string literal does.
    point_name_ = property;
    const std::string name = property;
    // A point worked out for a drawing pass is drawn by that pass.
    own_connection_ = property_changed.connect([this, name](const property_event_args& e) {
        if (e.matches(name) && !follower_.settling_for_drawing()) uv_view::refresh_all_views(false);
    });
    models_connection_ = model::model_property_changed.connect([this](const property_event_args& e) {
        // The connection stays open while other tools are current, so events are filtered here.
        if (uv_editor_manager::instance().current() != this || !follows_selection()) return;
        if (e.matches("select") || e.matches("uv_selection")) follower_.invalidate();
    });
}

uv uv_move_editor::snapped_drag_vector(const uv_view& view)
{
    return view.drag_vector(uv_editor_manager::instance().snapping());
}

uv_transform_scope::~uv_transform_scope() noexcept(false)
{
    // Throwing from a destructor during unwinding would terminate the program, so the second
    // exception is dropped and the first continues; on a normal exit the failure reaches the
    // caller.
    if (std::uncaught_exceptions() > 0) {
        try {
            editor_.end_transform();
        } catch (...) {
        }
        return;
    }
    editor_.end_transform();
}

} // namespace pelarn
