// The UV tool that translates the selected uvs: a drag moves them with the pointer
// (held to one axis from the handle's u or v part), and its option panel moves them
// by a typed offset or puts their mean on a typed position. Its handle stands at the
// mean of the selected uvs and shows only while some uv is selected.
#pragma once
#include "uv_editors/uv_handle.h"
#include "uv_editors/uv_move_editor.h"

namespace pelarn {

class uv_translation_editor : public uv_move_editor {
public:
    PELARN_DECLARE_TYPE();

    uv_translation_editor() = default;

    std::string name() const override { return "uv_translation_editor"; }
    wxString title() const override;
    wxString help_text() const override;

    void activate() override;
    void on_drag_begin(uv_view& view) override;
    void on_drag(uv_view& view) override;
    void draw(uv_view_drawing& drawing) override;
    bool hit_test_handle(const screen_point& point, int range, uv_view& view, uv_view_click_info& entry) override;

    // The offset of the running drag or of the relative "Move" button.
    uv move() const { return move_; }
    void set_move(const uv& value) { set_property(move_, value, "move"); }
    // The mean of the selected uvs after the last translation or activation; the
    // target of the absolute "Move" button.
    uv pos() const { return pos_; }
    void set_pos(const uv& value) { set_property(pos_, value, "pos"); }

    // Inside a transform: the selected uvs move by "move", then "pos" follows them.
    void translate_uvs();
    // "move" becomes "pos" minus the selection's mean, then translate_uvs.
    void translate_to_pos();

    uv_handle& handle() { return handle_; }

private:
    uv move_;
    uv pos_;
    uv_handle handle_;
};

} // namespace pelarn
