/*
 * Drives a sculpting stroke from a left drag. The press begins it on the models that begin_stroke
 * returns, and each drag step hands those same models a record built from the current settings and
 * segment. The base class runs first in both handlers, because it decides whether the drag resizes
 * the brush instead.
 */
#include "model_editors/clay_editor.h"

#include <stdexcept>

#include <wx/intl.h>

#include "models/clay_applyable.h"
#include "util/error.h"

namespace pelarn {

PELARN_REGISTER_TYPE(clay_editor)

namespace clay_editor_detail {

bool is_valid_clay_type(clay_type t)
{
    const int v = static_cast<int>(t);
    return v >= 0 && v <= 3;
}

} // namespace clay_editor_detail

clay_editor::clay_editor()
{
    // The help text depends on the clay type, so a new type is passed on as "mode". That name does
    // not match "clay_type", so the handler does not set itself off again.
    own_connection_ = property_changed.connect([this](const property_event_args& e) {
        if (e.name() == "clay_type" || e.is_all())
            property_changed(property_event_args(static_cast<model_editor*>(this), "mode"));
    });
}

clay_editor::~clay_editor()
{
    // An editor removed during a stroke (a script) leaves nothing open behind it.
    if (stroking()) {
        // A destructor is noexcept by default, so an error leaving end_stroke would terminate the
        // program.
        try {
            end_stroke();
        } catch (...) {
        }
    }
}

wxString clay_editor::title() const
{
    return _("Claying");
}

wxString clay_editor::help_text() const
{
    wxString line;
    switch (clay_type_) {
    case pelarn::clay_type::along_normal: line = _("LeftDrag: Move traced vertices along their normals."); break;
    case pelarn::clay_type::along_eye: line = _("LeftDrag: Move traced vertices along eye direction."); break;
    case pelarn::clay_type::along_dir: line = _("LeftDrag: Move traced vertices along assigned direction."); break;
    case pelarn::clay_type::smoothing: line = _("LeftDrag: Smoothing."); break;
    default: return wxString();
    }
    return line + _("  Ctrl+Shift+LeftDrag: Resize range");
}

void clay_editor::set_clay_type(const pelarn::clay_type& type)
{
    if (!clay_editor_detail::is_valid_clay_type(type)) PELARN_THROW(std::logic_error, "invalid clay type");
    set_property(clay_type_, type, "clay_type");
}

void clay_editor::next_mode()
{
    // Wraps after the last kind: 3 gives (3 + 1) % 4 = 0.
    set_clay_type(static_cast<pelarn::clay_type>((static_cast<int>(clay_type_) + 1) % 4));
}

clay_args clay_editor::make_args(model_view& view) const
{
    clay_settings s;
    s.type = clay_type_;
    s.move = move_;
    s.smooth = smooth_;
    s.dir = dir_;
    s.select_only = select_only_;
    s.accumulate = accumulate_;
    s.brush_size = brush_size();
    return clay_args(s, view, previous_point(), current_point());
}

void clay_editor::on_drag_begin(model_view& view)
{
    if (!element_mode()) return;
    paint_editor_base::on_drag_begin(view);
    if (resizing()) return;
    const clay_args args = make_args(view);
    // The end step captures nothing, so it does not depend on args, which is gone once this
    // function returns.
    targets_ = begin_stroke<clay_applyable>(
        "clay", [&args](clay_applyable& c) { c.begin_clay(args); }, [](clay_applyable& c) { c.end_clay(); });
}

void clay_editor::on_drag(model_view& view)
{
    if (!element_mode()) return;
    paint_editor_base::on_drag(view);
    // targets_ keeps the models of the last stroke, so without the stroking() test a drag that
    // began no stroke would move them.
    if (resizing() || !stroking()) return;
    const clay_args args = make_args(view);
    for (clay_applyable* c : targets_) c->apply_clay(args);
}

} // namespace pelarn
