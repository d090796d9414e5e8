// What every editor that owns an xyz_handle does with it alike: take the orientation
// the editors share when it becomes current and hand it on when it stops, open the
// handle menu over the view, answer the software pick only while handles are shown,
// and tell a drag that started on its handle or on a model from one that did not.
#pragma once
#include "core/color.h"
#include "models/view/model_view.h"

namespace pelarn {

class object;
class xyz_handle;

// Modifier codes of a press (Shift 1, Ctrl 2, Alt 4, summed), compared whole.
constexpr int ctrl_only_code = 2;
constexpr int ctrl_shift_code = 3;
constexpr int ctrl_alt_code = 6;

// The code of the press that started the view's drag.
inline int press_code(const model_view& view)
{
    return view.tracker().modifiers;
}

void load_shared_handle_matrix(xyz_handle& handle);
void store_shared_handle_matrix(const xyz_handle& handle);
// The handle menu at the mouse over the view's window; nothing for a view without one.
void popup_handle_menu(xyz_handle& handle, model_view& view);
// The handle's pick while the views show handles; false otherwise.
bool hit_test_shown_handle(xyz_handle& handle, int x, int y, int range, model_view& view, object*& hit, int& part,
                           int& layer, float& depth);
// The press of the view's drag picked this handle or a model.
bool pressed_handle_or_model(const model_view& view, const xyz_handle& handle);
bool pressed_handle(const model_view& view, const xyz_handle& handle);
// A repaint of every view at the next chance.
void refresh_views_later();
// The configured colour of editor overlays.
color_t<float> editor_drawing_color();

} // namespace pelarn
