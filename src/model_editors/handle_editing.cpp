/*
 * Small helpers that join an editor's own handle to what the editors share: the orientation kept
 * by model_editor_manager, the static switch that shows handles, and the view's record of what was
 * pressed.
 */
#include "model_editors/handle_editing.h"

#include <wx/window.h>

#include "core/pelarn_config.h"
#include "model_editors/model_editor_manager.h"
#include "model_editors/xyz_handle.h"
#include "models/model.h"
#include "models/view/ui/model_view_window.h"

namespace pelarn {

void load_shared_handle_matrix(xyz_handle& handle)
{
    handle.set_matrix(model_editor_manager::instance().shared_handle_matrix());
}

void store_shared_handle_matrix(const xyz_handle& handle)
{
    model_editor_manager::instance().set_shared_handle_matrix(handle.matrix());
}

void popup_handle_menu(xyz_handle& handle, model_view& view)
{
    handle.popup_menu(dynamic_cast<wxWindow*>(&view));
}

bool hit_test_shown_handle(xyz_handle& handle, int x, int y, int range, model_view& view, object*& hit, int& part,
                           int& layer, float& depth)
{
    // Returns before the pick, so the output arguments stay as the caller left them.
    if (!model_view::handle_shown()) return false;
    return handle.hit_test(x, y, range, view, &hit, &part, &layer, &depth);
}

bool pressed_handle(const model_view& view, const xyz_handle& handle)
{
    // Compared by address, so a press on another editor's handle does not count.
    return view.pressed_object() == &handle;
}

bool pressed_handle_or_model(const model_view& view, const xyz_handle& handle)
{
    // A press on nothing gives a null pointer, which dynamic_cast passes on as null, so the result
    // is false.
    return pressed_handle(view, handle) || dynamic_cast<model*>(view.pressed_object()) != nullptr;
}

void refresh_views_later()
{
    model_view_window::refresh_model_views(false);
}

color_t<float> editor_drawing_color()
{
    return pelarn_config::instance().get_color("color.editor_drawing", color_t<float>(0.0f, 1.0f, 1.0f));
}

} // namespace pelarn
