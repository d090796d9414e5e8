/*
 * Runs an extrusion in three steps, begin, update and end, which a mouse drag spreads over its
 * press, moves and release and which extrusion_scope ties to a scope. extruding_ and began_ carry
 * the state between the steps, and settings_ carries the distance or vector that the models are
 * moved by. The handle matters only for the along_drag kind: drawing and picking both place it at
 * the selection centre first, and its orientation is loaded at activation and stored at
 * deactivation.
 */
#include "model_editors/extrusion_editor.h"

#include <exception>

#include <wx/intl.h>

#include "core/history.h"
#include "core/model_view_drawing.h"
#include "model_editors/handle_editing.h"
#include "model_editors/model_editor_manager.h"
#include "models/extrudable.h"
#include "models/model.h"
#include "models/model_selection_operations.h"

namespace pelarn {

PELARN_REGISTER_TYPE(extrusion_editor)

namespace extrusion_editor_detail {

// next_mode wraps at this count, so a further move type is reached only if this grows with the
// enum.
constexpr int move_type_count = 2;

// Closes the group "extrusion" when it leaves scope, also while an exception unwinds.
class group_closer {
public:
    group_closer() = default;
    ~group_closer() { history::instance().end_grouping(); }
    group_closer(const group_closer&) = delete;
    group_closer& operator=(const group_closer&) = delete;
};

} // namespace extrusion_editor_detail

extrusion_editor::extrusion_editor() : handle_(xyz_handle::cone_tips)
{
    // A plain function: GCC takes the copy of an empty lambda inside boost::function
    // for a read of uninitialized bytes.
    own_connection_ = property_changed.connect(+[](const property_event_args& e) {
        // The handle is drawn for along_drag only, so a change of the move type must repaint the
        // views.
        if (e.matches("move_type")) refresh_views_later();
    });
}

extrusion_editor::~extrusion_editor() = default;

wxString extrusion_editor::title() const
{
    return _("Extrusion");
}

wxString extrusion_editor::help_text() const
{
    switch (settings_.move_type) {
    case extrusion_move_type::along_normal: return _("LeftDrag: Extrude selected elements along their normals.");
    case extrusion_move_type::along_drag:
        return _("LeftDrag: Extrude selected elements along dragged direction.  Ctrl+Alt+LeftDrag: Rotate handle.");
    default: return wxString();
    }
}

void extrusion_editor::activate()
{
    load_shared_handle_matrix(handle_);
}

void extrusion_editor::deactivate()
{
    store_shared_handle_matrix(handle_);
}

void extrusion_editor::on_right_click(model_view& view)
{
    popup_handle_menu(handle_, view);
}

void extrusion_editor::on_handle_menu(model_view&, int id)
{
    handle_.on_menu(id);
}

void extrusion_editor::next_mode()
{
    const int next = (static_cast<int>(settings_.move_type) + 1) % extrusion_editor_detail::move_type_count;
    set_move_type(static_cast<extrusion_move_type>(next));
}

void extrusion_editor::begin_extrusion()
{
    // Must come before begin_grouping: end_extrusion closes a group, and run later it would close
    // the new one.
    if (extruding_) end_extrusion();
    history::instance().begin_grouping("extrusion");
    // Set before the loop, since end_extrusion returns at once while this is false and the catch
    // block relies on it.
    extruding_ = true;
    began_.clear();
    try {
        for (model* m : model::selections_with_descendants()) {
            auto* e = dynamic_cast<extrudable*>(m);
            // Only a model whose begin_extrude returned true is kept. One that refuses or throws
            // gets no move and no end.
            if (e && e->begin_extrude(settings_)) began_.push_back(e);
        }
    } catch (...) {
        // What began is ended and the group closed before the error goes on.
        end_extrusion();
        throw;
    }
}

void extrusion_editor::update_extrusion()
{
    if (!extruding_) return;
    for (extrudable* e : began_) e->move_extrusion(settings_);
}

void extrusion_editor::end_extrusion()
{
    if (!extruding_) return;
    // The state is reset before any model is called, so the editor counts as idle even if an end
    // fails, and a nested call returns at once.
    extruding_ = false;
    const std::vector<extrudable*> ending = std::move(began_);
    began_.clear();
    // Declared ahead of the loop so that its destructor runs last: the group closes after every
    // end_extrude, and also when the first error is thrown again below.
    const extrusion_editor_detail::group_closer closer;
    // Every model that began is ended, even when one of them fails; the first error
    // goes on after the others.
    std::exception_ptr first_error;
    for (extrudable* e : ending) {
        try {
            e->end_extrude(settings_);
        } catch (...) {
            if (!first_error) first_error = std::current_exception();
        }
    }
    if (first_error) std::rethrow_exception(first_error);
}

void extrusion_editor::on_drag_begin(model_view& view)
{
    rotating_handle_ = false;
    if (model_editor_manager::instance().edit_mode() != edit_mode::elements) return;
    // The code is compared whole: Ctrl+Alt is 2 + 4 = 6, while Shift added makes 7 and starts an
    // extrusion. A rotation opens no group, so end_extrusion at the release finds nothing to do.
    if (press_code(view) == ctrl_alt_code) {
        rotating_handle_ = true;
        handle_.begin_drag();
        return;
    }
    int count = 0;
    drag_origin_ = selection_center_and_count(count);
    begin_extrusion();
    // on_drag sets only the value of the current move type. Clearing both keeps an earlier drag's
    // value out of the settings that end_extrude receives, and a release without movement ends
    // with a zero move.
    set_move_along_normal(0.0f);
    set_move_vector(vector());
}

void extrusion_editor::on_drag(model_view& view)
{
    if (model_editor_manager::instance().edit_mode() != edit_mode::elements) return;
    if (rotating_handle_) {
        if (settings_.move_type == extrusion_move_type::along_drag) handle_.rotate_by_drag(view);
        return;
    }
    // A drag that began in model mode, or whose extrusion already ended, moves nothing.
    if (!extruding_) return;
    if (settings_.move_type == extrusion_move_type::along_drag) {
        // The false turns snapping off. The vector is held by the handle only if the press picked
        // this handle; otherwise it stays free.
        vector v = view.drag_vector(drag_origin_, false);
        if (pressed_handle(view, handle_)) v = handle_.constrain(v, view.pressed_element());
        set_move_vector(v);
        update_extrusion();
    } else if (settings_.move_type == extrusion_move_type::along_normal) {
        const mouse_drag_tracker& t = view.tracker();
        // Half the drag counts, and the cast comes before the division so that halves survive: 31
        // gives 15.5 pixels.
        const float pixels = static_cast<float>(t.drag_amount()) / 2.0f;
        set_move_along_normal(view.pixels_to_world(pixels, model_view::current_pos()));
        update_extrusion();
    }
}

void extrusion_editor::on_drag_end(model_view&)
{
    rotating_handle_ = false;
    // Whatever the edit mode is now: the group of this drag closes.
    end_extrusion();
}

void extrusion_editor::draw(model_view_drawing& d)
{
    if (!model_view::handle_shown() || settings_.move_type != extrusion_move_type::along_drag) return;
    int count = 0;
    const vector center = selection_center_and_count(count);
    if (count <= 0) return;
    d.enable_depth_test(true);
    d.enable_lighting(true);
    handle_.set_position(center);
    handle_.draw(d);
}

bool extrusion_editor::hit_test_handle(int x, int y, int range, model_view& view, object*& handle, int& part,
                                       int& layer, float& depth)
{
    if (settings_.move_type != extrusion_move_type::along_drag) return false;
    int count = 0;
    const vector center = selection_center_and_count(count);
    if (count <= 0) return false;
    // The selection may have changed since the last drawing, so the handle is placed again before
    // the pick.
    handle_.set_position(center);
    return hit_test_shown_handle(handle_, x, y, range, view, handle, part, layer, depth);
}

extrusion_scope::~extrusion_scope() noexcept(false)
{
    try {
        editor_.end_extrusion();
    } catch (...) {
        // The error caught here no longer counts as uncaught, so a count above zero means another
        // exception is unwinding. Throwing then could terminate the program, so this error is
        // dropped in its favour.
        if (!std::uncaught_exceptions()) throw;
    }
}

} // namespace pelarn
