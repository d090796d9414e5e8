/*
 * Keeps the list of UV tools, switches the current one and rounds uvs to the snapping grid.
 * register_uv_editors fills the list at the first need; after that a switch by name and the
 * removal of the current tool both go through set_current, so the tools' activate and deactivate
 * calls and the "current" event stay in step.
 */
#include "uv_editors/uv_editor_manager.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "models/grid_snap.h"
#include "models/view/uv_view.h"
#include "util/error.h"
#include "uv_editors/uv_editor.h"
#include "uv_editors/uv_magnet_editor.h"
#include "uv_editors/uv_rotation_editor.h"
#include "uv_editors/uv_scale_editor.h"
#include "uv_editors/uv_translation_editor.h"

namespace pelarn {

uv_editor_manager& uv_editor_manager::instance()
{
    static uv_editor_manager manager;
    return manager;
}

uv_editor_manager::uv_editor_manager()
{
    // Both hooks are set only when instance() is first called. The lambda captures `this`, which
    // is why the destructor has to empty the snap source again.
    uv_editor_switch::install(this);
    uv_view::set_snap_source([this](const uv& p) { return snap_to_grid(p); });
}

uv_editor_manager::~uv_editor_manager()
{
    uv_view::set_snap_source({});
    // Another switch may have been installed in the meantime; that one must stay.
    if (uv_editor_switch::installed() == this) uv_editor_switch::install(nullptr);
    for (uv_editor* e : editors_) delete e;
}

void uv_editor_manager::add_editor(uv_editor* editor)
{
    if (!editor) PELARN_THROW(std::invalid_argument, "null editor");
    if (std::find(editors_.begin(), editors_.end(), editor) != editors_.end())
        PELARN_THROW(std::invalid_argument, "already added editor");
    editors_.push_back(editor);
}

void uv_editor_manager::remove_editor(uv_editor* editor)
{
    if (std::find(editors_.begin(), editors_.end(), editor) == editors_.end())
        PELARN_THROW(std::invalid_argument, "not added editor");
    // Done before the erase, so the tool is still listed while it is deactivated and the listeners
    // run.
    if (editor == current_) set_current(nullptr);
    // Searched afresh, since a listener of "current" may have changed the list and invalidated an
    // earlier iterator.
    editors_.erase(std::find(editors_.begin(), editors_.end(), editor));
}

uv_editor* uv_editor_manager::find_editor(const std::string& name) const
{
    for (uv_editor* e : editors_)
        if (e->name() == name) return e;
    return nullptr;
}

std::string uv_editor_manager::current_editor_name() const { return current_ ? current_->name() : std::string(); }

void uv_editor_manager::set_current(uv_editor* editor)
{
    if (editor == current_) return;
    uv_editor* const old = current_;
    // The old tool is still current() during its deactivate, the new one already is during its
    // activate, and listeners run after both.
    if (old) old->deactivate();
    current_ = editor;
    if (editor) editor->activate();
    property_changed(property_event_args(this, "current", old, editor));
}

void uv_editor_manager::set_current_by_name(const std::string& name) { set_current(find_editor(name)); }

void uv_editor_manager::next_mode_of_current()
{
    if (current_) current_->next_mode();
}

void uv_editor_manager::set_snapping(const bool& value)
{
    if (snapping_ == value) return;
    snapping_ = value;
    // Past the guard above, the old value can only be the opposite of the new one.
    property_changed(property_event_args(this, "snapping", !value, value));
}

void uv_editor_manager::set_snap_interval(const float& value)
{
    // As in the model views: only non-finite intervals are refused; 0 or below is no grid.
    if (!std::isfinite(value) || value == snap_interval_) return;
    const float old = snap_interval_;
    snap_interval_ = value;
    property_changed(property_event_args(this, "snap_interval", old, value));
}

// With the interval 0.05, (0.12, 0.13) becomes (0.10, 0.15). The snapping_ flag is not consulted
// here.
uv uv_editor_manager::snap_to_grid(const uv& p) const
{
    // The model views' rounding rule, on the two uv coordinates.
    const vector snapped = grid_snap::snap(vector(p.u, p.v, 0.0f), snap_interval_);
    return uv(snapped.x, snapped.y);
}

void register_uv_editors()
{
    uv_editor_manager& editors = uv_editor_manager::instance();
    // `make` runs only if the name is free, so a second call creates no tools; it does make the
    // translation tool current again.
    auto add = [&editors](const char* name, uv_editor* (*make)()) {
        if (!editors.find_editor(name)) editors.add_editor(make());
    };
    add("default_uv_editor", []() -> uv_editor* { return new default_uv_editor(); });
    add("uv_translation_editor", []() -> uv_editor* { return new uv_translation_editor(); });
    add("uv_rotation_editor", []() -> uv_editor* { return new uv_rotation_editor(); });
    add("uv_scale_editor", []() -> uv_editor* { return new uv_scale_editor(); });
    add("uv_magnet_editor", []() -> uv_editor* { return new uv_magnet_editor(); });
    editors.set_current_by_name("uv_translation_editor");
}

} // namespace pelarn
