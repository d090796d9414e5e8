// The common base of the brush editors (clay and skin weight painting): a circle of
// "brush_size" window pixels swept over a model view with the left button held. The
// base keeps the stroke segment (the previous and the current pointer position), lets
// a Ctrl+Shift drag (exactly those two keys) set the brush size by the distance from
// the press point, and draws the brush circle in the view that runs the drag.
//
// The derived editor turns each stroke into calls on a capability face of the
// selected models. Whether a stroke opened something is remembered by the derived
// editor at its begin, never looked up again at the release: a change of the edit
// mode during the drag must not leave a history group or a mesh edit open.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "core/screen_point.h"
#include "model_editors/model_editor.h"
#include "models/model.h"

namespace pelarn {

class paint_editor_base : public model_editor {
public:
    // Vertices of the brush circle.
    static constexpr int circle_points = 32;

    // Strokes start anywhere, empty space included, without a rubber band.
    bool takes_empty_clicks() const override { return true; }
    void on_drag_begin(model_view& view) override;
    void on_drag(model_view& view) override;
    // Closes the stroke that began, whatever the edit mode is now, then clears the
    // flags.
    void on_drag_end(model_view& view) override;
    void draw(model_view_drawing& d) override;

    int brush_size() const { return brush_size_; }
    void set_brush_size(const int& size) { set_property(brush_size_, size, "brush_size"); }

    // The stroke segment, window pixels.
    screen_point previous_point() const { return previous_; }
    screen_point current_point() const { return current_; }
    bool resizing() const { return resizing_; }
    bool drawing() const { return drawing_; }
    // A stroke's group and model edits are open.
    bool stroking() const { return stroking_; }

protected:
    // The manager is in element mode: the brush editors act only there.
    static bool element_mode();

    // Opens the stroke's history group and begins it on every model of the selection
    // (descendants included) that has the face F; returns those models. Each begun
    // model is ended by `end` when the stroke closes; when a begin fails, the models
    // begun so far and the group close at once.
    template <class F, class Begin, class End>
    std::vector<F*> begin_stroke(const std::string& group_name, Begin begin, End end)
    {
        open_stroke_group(group_name);
        std::vector<F*> targets;
        for (model* m : model::selections_with_descendants()) {
            auto* face = dynamic_cast<F*>(m);
            if (!face) continue;
            try {
                begin(*face);
            } catch (...) {
                end_stroke();
                throw;
            }
            targets.push_back(face);
            stroke_closers_.push_back([face, end] { end(*face); });
        }
        return targets;
    }
    // Ends every begun model, then the group, all of them even when one fails; the
    // first failure is thrown again.
    void end_stroke();

private:
    int brush_size_ = 20;
    screen_point current_;
    screen_point previous_;
    bool resizing_ = false;
    bool drawing_ = false;
    // The view of the running drag: the circle is drawn there only.
    model_view* drawing_view_ = nullptr;
    bool stroking_ = false;
    std::vector<std::function<void()>> stroke_closers_;

    void open_stroke_group(const std::string& name);
};

} // namespace pelarn
