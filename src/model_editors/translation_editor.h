// The editor that moves the selection: whole models in model mode, the selected
// elements in element mode. A drag from an axis tip of its handle moves along that
// axis only; from the handle's centre or from a model it moves in the view's plane.
// The option panel moves by a typed vector ("move") or to a typed centre ("pos").
//
// "pos" follows the selection centre while the editor is current; "move" is the
// translation of the current action, measured from its start, so the selection
// follows the mouse without drift.
#pragma once
#include "model_editors/handle_move_editor.h"

namespace pelarn {

class translation_editor : public handle_move_editor {
public:
    PELARN_DECLARE_TYPE();

    translation_editor();

    std::string name() const override { return "translation_editor"; }
    wxString title() const override;
    wxString help_text() const override;

    void activate() override;
    void on_drag_begin(model_view& view) override;
    void on_drag(model_view& view) override;
    void on_drag_end(model_view& view) override;
    void draw(model_view_drawing& d) override;
    bool hit_test_handle(int x, int y, int range, model_view& view, object*& handle, int& part, int& layer,
                         float& depth) override;

    vector move() const { return move_; }
    void set_move(const vector& v) { set_property(move_, v, "move"); }
    vector pos() const { return followed_point(); }
    void set_pos(const vector& v) { set_followed_point(v); }

    // Moves the targets of the running transform by "move"; "pos" then takes the new
    // selection centre.
    void translate();
    // Sets "move" so that the selection centre lands on "pos", then translates.
    void translate_to_pos();

protected:
    void on_current_model_property_changed(const property_event_args& e) override;
    void take_selection_point() override;

private:
    vector move_;
};

} // namespace pelarn
