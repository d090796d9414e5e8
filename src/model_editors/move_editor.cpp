/*
 * Brackets a change to the selected models or elements so that it can be undone as one step.
 * begin_transform collects the targets and their starting state, apply_transform may then run many
 * times, and end_transform unwinds. Three flags note how far the begin got, which lets
 * end_transform also close a begin that threw halfway.
 */
#include "model_editors/move_editor.h"

#include <exception>

#include "core/history.h"
#include "core/property_memento.h"
#include "models/element_movable.h"
#include "models/model.h"
#include "models/tools/matrix_mover.h"
#include "util/string_functions.h"

namespace pelarn {

namespace move_editor_detail {

element_movable* movable_of(model* m)
{
    // Null for a model that cannot move elements. Only begin_element_transform tests for that; the
    // later calls rely on its list.
    return dynamic_cast<element_movable*>(m);
}

// Keeps the first exception of a sequence of steps that must all run.
class first_exception {
public:
    template <class F>
    void run(F step)
    {
        try {
            step();
        } catch (...) {
            // Later exceptions are dropped, and the steps after a failed one still run.
            if (!error_) error_ = std::current_exception();
        }
    }
    void rethrow() const
    {
        if (error_) std::rethrow_exception(error_);
    }

private:
    std::exception_ptr error_;
};

} // namespace move_editor_detail

move_editor::~move_editor() = default;

void move_editor::on_drag_begin(model_view&)
{
    begin_transform();
}

void move_editor::on_drag_end(model_view&)
{
    end_transform();
}

void move_editor::begin_transform()
{
    // A begin without its end (a panel bracket inside a drag) closes the open one first,
    // so the history stays balanced.
    if (transforming_) end_transform();
    mode_ = model_editor_manager::instance().edit_mode();
    // Set before the try, since end_transform in the handler returns at once while this is false.
    transforming_ = true;
    try {
        if (mode_ == edit_mode::elements)
            begin_element_transform();
        else if (mode_ == edit_mode::models)
            begin_model_transform();
    } catch (...) {
        end_transform();
        throw;
    }
}

void move_editor::begin_element_transform()
{
    history& h = history::instance();
    h.begin_grouping(to_std_string(title()) + " (elements)");
    grouping_ = true;
    for (model* m : model::selections_with_descendants()) {
        element_movable* e = move_editor_detail::movable_of(m);
        if (!e) continue;
        e->begin_move();
        // Listed only after begin_move has returned, so a target whose begin threw gets no
        // end_move.
        element_targets_.push_back(m);
    }
    h.suspend();
    suspended_ = true;
}

void move_editor::begin_model_transform()
{
    history& h = history::instance();
    h.begin_grouping(to_std_string(title()) + " (model)");
    grouping_ = true;
    saved_matrices_.clear();
    for (model* m : model::selections_except_descendants()) {
        saved_matrices_.emplace_back(m, m->globalization_matrix());
        // The record the model's own setter makes, taken once for the whole drag while
        // the history still records.
        if (m->is_in_document()) {
            h.add(new property_memento<model, matrix>(
                m, +[](const model* o) { return o->transform_matrix(); },
                +[](model* o, const matrix& v) { o->set_transform_matrix(v); },
                property_text<model>("transform_matrix")));
        }
        m->begin_edit();
    }
    h.suspend();
    suspended_ = true;
}

void move_editor::end_transform()
{
    if (!transforming_) return;
    // Cleared first, so that a call back into end_transform from a target's ending does nothing.
    transforming_ = false;
    history& h = history::instance();
    move_editor_detail::first_exception errors;
    if (suspended_) {
        suspended_ = false;
        // The history resumes before the targets finish, so that it takes what they record while
        // ending, and the group closes last so that it contains those records.
        errors.run([&] { h.resume(); });
    }
    for (model* m : element_targets_)
        errors.run([&] { move_editor_detail::movable_of(m)->end_move(); });
    element_targets_.clear();
    for (auto& saved : saved_matrices_) errors.run([&] { saved.first->end_edit(); });
    saved_matrices_.clear();
    if (grouping_) {
        grouping_ = false;
        errors.run([&] { h.end_grouping(); });
    }
    errors.rethrow();
}

void move_editor::apply_transform(const matrix& t)
{
    if (!transforming_) return;
    if (mode_ == edit_mode::models) {
        // The saved matrix stays as it was at the begin. For a model starting at x = 5, a step of
        // +10 gives 15 and a following step of +12 gives 17, not 27. Multiplying from the left
        // applies t in world space.
        for (auto& saved : saved_matrices_) saved.first->set_globalization_matrix(t * saved.second);
    } else if (mode_ == edit_mode::elements) {
        for (model* m : element_targets_) {
            matrix_mover mover(*m, t);
            move_editor_detail::movable_of(m)->move_elements(mover, true);
        }
    }
}

} // namespace pelarn
