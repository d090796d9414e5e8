// The base of the editors that move, turn, scale or magnet-drag the selection: whole
// models in model mode, the selected elements of the selected models in element
// mode. It gives them their transaction: `begin_transform` opens a history group,
// readies the targets and suspends the history; every step then sets the targets
// from their state at the begin, so a step is always the whole change since the
// press; `end_transform` resumes the history, lets the targets record their undo and
// closes the group, which makes the whole drag one undo step.
//
// The edit mode and the targets are read once, at the begin, and the end works on
// exactly those: a change of the mode or of the selection during a drag (a key, a
// script timer) would otherwise end edits that never began and leave begun ones
// open, and a mesh left in the middle of an edit records no undo again. Both ends
// close everything they opened also when a target throws.
#pragma once
#include <string>
#include <utility>
#include <vector>

#include "core/matrix.h"
#include "model_editors/model_editor.h"
#include "model_editors/model_editor_manager.h"
#include "model_editors/transform_scope.h"

namespace pelarn {

class element_movable;
class model;

class move_editor : public model_editor {
public:
    ~move_editor() override;

    void on_drag_begin(model_view& view) override;
    void on_drag_end(model_view& view) override;

    virtual void begin_transform();
    // Does nothing outside a transform, so a release that began none is harmless.
    virtual void end_transform();

    bool transforming() const { return transforming_; }

protected:
    // The mode read at the begin of the running transform.
    ::pelarn::edit_mode transform_mode() const { return mode_; }
    // Applies the world transform t, the whole change since the begin, to the targets:
    // models get t times their global matrix at the begin, movable elements go where
    // t puts their positions at the begin. Outside a transform nothing moves.
    void apply_transform(const matrix& t);
    // The targets of the running transform.
    const std::vector<std::pair<model*, matrix>>& saved_matrices() const { return saved_matrices_; }
    const std::vector<model*>& element_targets() const { return element_targets_; }

private:
    void begin_element_transform();
    void begin_model_transform();

    bool transforming_ = false;
    ::pelarn::edit_mode mode_ = ::pelarn::edit_mode::models;
    bool suspended_ = false;
    bool grouping_ = false;
    // Model mode: each target with its global matrix at the begin, in list order.
    std::vector<std::pair<model*, matrix>> saved_matrices_;
    // Element mode: the targets that are element-movable and began a move.
    std::vector<model*> element_targets_;
};

} // namespace pelarn
