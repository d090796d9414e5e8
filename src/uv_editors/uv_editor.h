// One tool of the UV view: the view hands it presses, drags, releases, keys and
// double clicks, and lets it draw an overlay (its handle) into every frame and
// picking pass. The tools that move uvs derive from `uv_move_editor`.
//
// Every operation but the names has a body that does nothing, so a tool overrides
// only what it uses. A tool's settings are plain members whose setters fire
// `property_changed` (sender: the tool, as uv_editor*) only when the value changes;
// they are never recorded in the history: the tools are not part of the document.
#pragma once
#include <cmath>
#include <string>
#include <vector>

#include <wx/string.h>

#include "core/event_args.h"
#include "core/object.h"
#include "core/screen_point.h"
#include "core/uv.h"

class wxKeyEvent;

namespace pelarn {

class uv_view;
class uv_view_click_info;
class uv_view_drawing;

class uv_editor : public object {
public:
    PELARN_DECLARE_TYPE();

    uv_editor() = default;
    uv_editor(const uv_editor&) = delete;
    uv_editor& operator=(const uv_editor&) = delete;
    ~uv_editor() override;

    // The type name ("uv_translation_editor").
    virtual std::string name() const = 0;
    // Translated texts for the tool bar and the status line.
    virtual wxString title() const = 0;
    virtual wxString help_text() const = 0;

    // Called by the manager when the tool becomes, or stops being, current.
    virtual void activate() {}
    virtual void deactivate() {}

    // After the view's pick and click selection; the entries may be empty.
    virtual void on_left_down(const std::vector<uv_view_click_info>& entries, uv_view& view)
    {
        (void)entries;
        (void)view;
    }
    virtual void on_right_click(uv_view& view) { (void)view; }
    virtual void on_drag_begin(uv_view& view) { (void)view; }
    virtual void on_drag(uv_view& view) { (void)view; }
    virtual void on_drag_end(uv_view& view) { (void)view; }
    virtual void on_key_down(uv_view& view, wxKeyEvent& event)
    {
        (void)view;
        (void)event;
    }
    virtual void on_double_click(uv_view& view) { (void)view; }
    // The overlay, drawn after the background and grid and before the meshes' uvs.
    virtual void draw(uv_view_drawing& drawing) { (void)drawing; }
    // The software pick of the tool's handle; the entry is untouched when nothing is hit.
    virtual bool hit_test_handle(const screen_point& point, int range, uv_view& view, uv_view_click_info& entry)
    {
        (void)point, (void)range, (void)view, (void)entry;
        return false;
    }
    // Steps a mode; no UV tool has one.
    virtual void next_mode() {}

    property_signal property_changed;

protected:
    // The setter rule of every tool property: nothing for an equal value or a value
    // that is not finite (a NaN offset or range would turn every moved uv into NaN),
    // else store it and fire the event with the tool as sender. True when it changed.
    template <class T>
    bool set_property(T& member, const T& value, const char* name)
    {
        if (!finite_value(value) || member == value) return false;
        const T old = member;
        member = value;
        property_changed(property_event_args(static_cast<uv_editor*>(this), name, old, value));
        return true;
    }

private:
    static bool finite_value(float v) { return std::isfinite(v); }
    static bool finite_value(const uv& t) { return std::isfinite(t.u) && std::isfinite(t.v); }
    static bool finite_value(bool) { return true; }
};

// The selection-only tool: with it current a press only selects and drags do
// nothing. It keeps the abstract "uv_editor" type, under which no option panel is
// registered.
class default_uv_editor : public uv_editor {
public:
    std::string name() const override { return "default_uv_editor"; }
    wxString title() const override;
    wxString help_text() const override { return wxString(); }
};

} // namespace pelarn
