/*
 * Holds the editors and the shared editing settings, and tells listeners when one of them changes.
 * The single instance owns the listed editors through plain pointers. Its setters store the new
 * value before firing, so a listener that reads the manager back finds it in place. Headless code
 * reaches the edit mode and snapping through two callbacks, which the constructor installs and the
 * destructor takes back.
 */
#include "model_editors/model_editor_manager.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "model_editors/model_editor.h"
#include "models/grid_snap.h"
#include "models/model_edit_mode.h"
#include "util/error.h"
#include "util/heap_policy.h"

namespace pelarn {

model_editor_manager& model_editor_manager::instance()
{
    // Built on the first call, so the two callbacks are not installed before that.
    static model_editor_manager manager;
    return manager;
}

model_editor_manager::model_editor_manager()
{
    model_edit_mode::set_source([this] { return static_cast<int>(edit_mode_); });
    grid_snap::set_source([this](const vector& p) { return snap_to_grid(p); });
}

model_editor_manager::~model_editor_manager()
{
    // Both callbacks capture this, so they must not outlive the manager.
    model_edit_mode::set_source({});
    grid_snap::set_source({});
    for (model_editor* e : editors_) delete e;
}

void model_editor_manager::add_editor(model_editor* editor)
{
    if (!editor) PELARN_THROW(std::invalid_argument, "null editor");
    // A second entry for the same editor would be deleted twice by the destructor.
    if (std::find(editors_.begin(), editors_.end(), editor) != editors_.end())
        PELARN_THROW(std::invalid_argument, "already added editor");
    editors_.push_back(editor);
}

void model_editor_manager::remove_editor(model_editor* editor)
{
    const auto it = std::find(editors_.begin(), editors_.end(), editor);
    if (it == editors_.end()) PELARN_THROW(std::invalid_argument, "not added editor");
    if (editor == current_) set_current(nullptr);
    // Searched again because set_current runs deactivate and the listeners of "current", which may
    // change the list and invalidate the first iterator.
    editors_.erase(std::find(editors_.begin(), editors_.end(), editor));
}

model_editor* model_editor_manager::find_editor(const std::string& name) const
{
    // add_editor does not compare names, so of two editors with the same name the one added first
    // is found.
    for (model_editor* e : editors_)
        if (e->name() == name) return e;
    return nullptr;
}

std::string model_editor_manager::current_editor_name() const { return current_ ? current_->name() : std::string(); }

void model_editor_manager::set_current(model_editor* editor)
{
    if (editor == current_) return;
    model_editor* const old = current_;
    if (old) {
        // What the editor's work left for reuse (display meshes made while it ran, the
        // heap's free memory) goes back to the system when the program goes idle.
        request_kept_memory_release();
        // The old editor is still current() while it deactivates, and the new one already is while
        // it activates. Listeners are told last.
        old->deactivate();
    }
    current_ = editor;
    if (editor) editor->activate();
    property_changed(property_event_args(this, "current", old, editor));
}

void model_editor_manager::set_current_by_name(const std::string& name) { set_current(find_editor(name)); }

namespace {

template <class T>
void editor_manager_set(model_editor_manager* sender, T& member, const T& value, const char* name)
{
    if (member == value) return;
    const T old = member;
    member = value;
    sender->property_changed(property_event_args(sender, name, old, value));
}

} // namespace

void model_editor_manager::set_edit_mode(const ::pelarn::edit_mode& mode)
{
    editor_manager_set(this, edit_mode_, mode, "edit_mode");
}

void model_editor_manager::set_selectable_element(const element_type& kinds)
{
    editor_manager_set(this, selectable_element_, kinds, "selectable_element");
}

void model_editor_manager::set_snapping(const bool& value) { editor_manager_set(this, snapping_, value, "snapping"); }

void model_editor_manager::set_snap_interval(const float& value)
{
    // A NaN or infinite interval would snap every dragged point to NaN; 0 or below
    // is kept as typed and means no grid (see grid_snap).
    if (!std::isfinite(value)) return;
    editor_manager_set(this, snap_interval_, value, "snap_interval");
}

void model_editor_manager::set_shared_handle_matrix(const matrix& m)
{
    for (int i = 0; i < 16; ++i)
        if (!std::isfinite(m.data()[i])) return;
    // Compared exactly, without a tolerance, so even a slight turn is stored and passed on.
    if (std::equal(m.data(), m.data() + 16, shared_handle_matrix_.data())) return;
    const matrix old = shared_handle_matrix_;
    shared_handle_matrix_ = m;
    property_changed(property_event_args(this, "shared_handle_matrix", old, m));
}

// With an interval of 10, 14 becomes 10, 15 becomes 20 and -15 becomes -20. The snapping flag is
// not checked here.
vector model_editor_manager::snap_to_grid(const vector& p) const { return grid_snap::snap(p, snap_interval_); }

} // namespace pelarn
