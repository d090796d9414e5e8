/*
 * Moves the selected uvs by an offset set from a drag or from a typed position, both ending in
 * translate_uvs; a drag relies on on_drag_begin having opened the transform first.
 */
#include "uv_editors/uv_translation_editor.h"

#include <wx/intl.h>

#include "models/view/uv_view.h"
#include "uv_editors/uv_movers.h"
#include "uv_editors/uv_operations.h"

namespace pelarn {

PELARN_REGISTER_TYPE(uv_translation_editor)

wxString uv_translation_editor::title() const { return _("Translate UV"); }

wxString uv_translation_editor::help_text() const { return _("LeftDrag: Translate UV."); }

void uv_translation_editor::activate() { set_pos(selected_uv_center()); }

void uv_translation_editor::on_drag_begin(uv_view&)
{
    set_move(uv());
    begin_transform();
}

void uv_translation_editor::on_drag(uv_view& view)
{
    if (view.click_entries().empty()) return;
    set_move(uv_handle::constrain_to_part(snapped_drag_vector(view), pressed_part(view, &handle_)));
    translate_uvs();
}

void uv_translation_editor::draw(uv_view_drawing& drawing)
{
    int count = 0;
    // With nothing selected count is 0 and no handle is drawn; hit_test_handle makes the same
    // test, so an undrawn handle cannot be caught.
    const uv center = selected_uv_center(&count);
    if (count > 0) draw_handle_at(drawing, handle_, center);
}

bool uv_translation_editor::hit_test_handle(const screen_point& point, int range, uv_view& view,
                                            uv_view_click_info& entry)
{
    int count = 0;
    const uv center = selected_uv_center(&count);
    return count > 0 && hit_test_handle_at(point, range, view, entry, handle_, center);
}

void uv_translation_editor::translate_uvs()
{
    move_targets(uv_translator(move_), true);
    set_pos(selected_uv_center());
}

void uv_translation_editor::translate_to_pos()
{
    // A mean of (0.25, 0.5) and a pos of (0.75, 0.5) give a move of (0.5, 0).
    set_move(pos_ - selected_uv_center());
    translate_uvs();
}

} // namespace pelarn
