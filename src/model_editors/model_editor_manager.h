// The one registry of the model editors and the editing state the views, the editors
// and the models share: the current editor, models or elements, the selectable element
// kinds, grid snapping and the handle orientation the move editors pass on to each
// other. Every change fires `property_changed` with the manager as sender and is
// never recorded in the history; nothing here is saved.
//
// Rules it keeps beyond plain storage: removing the current editor leaves no editor
// current (a pointer to an editor the manager no longer owns would outlive it), and
// values that would poison the geometry (a non-finite snap interval, a non-finite
// handle matrix) are ignored. A snap interval of 0 or below is kept and means no grid.
//
// The manager installs itself as the source of the edit mode and of grid snapping of
// the headless model code, so models and views read them without a window folder.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "core/event_args.h"
#include "core/matrix.h"
#include "core/vector.h"

namespace pelarn {

class model_editor;

enum class edit_mode : int { models = 0, elements = 1 };

// Bit flags of the element kinds that clicks and rubber bands select.
enum element_type : int { point_element = 1, line_element = 2, plane_element = 4, all_elements = 7 };

class model_editor_manager {
public:
    static model_editor_manager& instance();

    model_editor_manager(const model_editor_manager&) = delete;
    model_editor_manager& operator=(const model_editor_manager&) = delete;
    // Deletes every editor in list order without deactivating the current one.
    virtual ~model_editor_manager();

    // Takes ownership; std::invalid_argument for null or an editor already added.
    void add_editor(model_editor* editor);
    // Gives ownership back; std::invalid_argument for an editor not added. When it is
    // the current editor it is deactivated and no editor is current afterwards.
    void remove_editor(model_editor* editor);
    model_editor* find_editor(const std::string& name) const;
    const std::vector<model_editor*>& editors() const { return editors_; }

    model_editor* current() const { return current_; }
    std::string current_editor_name() const;
    // Deactivates the old editor, stores the new one, activates it, fires "current".
    void set_current(model_editor* editor);
    // An unknown name makes no editor current.
    void set_current_by_name(const std::string& name);

    ::pelarn::edit_mode edit_mode() const { return edit_mode_; }
    void set_edit_mode(const ::pelarn::edit_mode& mode);
    element_type selectable_element() const { return selectable_element_; }
    void set_selectable_element(const element_type& kinds);
    bool keeps_selection() const { return keeps_selection_; }
    bool snapping() const { return snapping_; }
    void set_snapping(const bool& value);
    float snap_interval() const { return snap_interval_; }
    // Ignores a value that is not finite; 0 or below turns the grid off.
    void set_snap_interval(const float& value);
    matrix shared_handle_matrix() const { return shared_handle_matrix_; }
    // Ignores a matrix with a non-finite value.
    void set_shared_handle_matrix(const matrix& m);

    // Each coordinate to the nearest multiple of the snap interval, halfway away from 0.
    vector snap_to_grid(const vector& p) const;

    property_signal property_changed;

private:
    model_editor_manager();

    std::vector<model_editor*> editors_;
    model_editor* current_ = nullptr;
    ::pelarn::edit_mode edit_mode_ = ::pelarn::edit_mode::models;
    element_type selectable_element_ = all_elements;
    bool keeps_selection_ = false;
    bool snapping_ = false;
    float snap_interval_ = 10.0f;
    matrix shared_handle_matrix_;
};

} // namespace pelarn
