// One interactive editing tool of the model views: a small state machine that the
// current view drives with presses, drags, releases, keys and menu commands, and that
// answers with changes to the selected models, one history group per action.
//
// Every slot but the names has a default that does nothing, so a tool overrides only
// the events it uses. The tool's settings are plain members with setters that fire
// `property_changed` (sender: the editor) only when the value changes; they are never
// recorded in the history and never saved.
#pragma once
#include <string>

#include <wx/string.h>

#include "core/event_args.h"
#include "core/object.h"

class wxKeyEvent;

namespace pelarn {

class model_view;
class model_view_drawing;
struct model_view_click_info;

class model_editor : public object {
public:
    PELARN_DECLARE_TYPE();

    model_editor() = default;
    model_editor(const model_editor&) = delete;
    model_editor& operator=(const model_editor&) = delete;
    ~model_editor() override;

    // The type name, equal to the class name ("translation_editor").
    virtual std::string name() const = 0;
    // Translated texts for the tool bar and the message line.
    virtual wxString title() const = 0;
    virtual wxString help_text() const = 0;

    // A press on nothing starts no rubber band; the drag goes to the editor.
    virtual bool takes_empty_clicks() const { return false; }
    // The views redraw on every mouse move without a button.
    virtual bool tracks_mouse() const { return false; }

    // Called by the manager when the editor becomes, or stops being, current.
    virtual void activate() {}
    virtual void deactivate() {}

    virtual void on_left_down(model_view_click_info& info) { (void)info; }
    virtual void on_right_click(model_view& view) { (void)view; }
    virtual void on_double_click(model_view& view) { (void)view; }
    virtual void on_drag_begin(model_view& view) { (void)view; }
    virtual void on_drag(model_view& view) { (void)view; }
    virtual void on_drag_end(model_view& view) { (void)view; }
    virtual void on_key_down(model_view& view, wxKeyEvent& event)
    {
        (void)view;
        (void)event;
    }
    // The overlay, drawn in every pass after the grid and before the models.
    virtual void draw(model_view_drawing& drawing) { (void)drawing; }
    // The software pick of the editor's handle; outputs untouched when nothing is hit.
    virtual bool hit_test_handle(int x, int y, int range, model_view& view, object*& handle, int& part, int& layer,
                                 float& depth)
    {
        (void)x, (void)y, (void)range, (void)view, (void)handle, (void)part, (void)layer, (void)depth;
        return false;
    }
    // Steps a mode setting; editors without one ignore it.
    virtual void next_mode() {}
    // A command of the pop-up menu the editor opened over the view.
    virtual void on_handle_menu(model_view& view, int id)
    {
        (void)view;
        (void)id;
    }

    property_signal property_changed;

protected:
    // The setter rule of every editor property: nothing for an equal value, else store
    // it and fire the event with the editor as sender. True when it changed.
    template <class T>
    bool set_property(T& member, const T& value, const char* name)
    {
        if (member == value) return false;
        const T old = member;
        member = value;
        property_changed(property_event_args(this, name, old, value));
        return true;
    }
};

// The editor that does nothing: with it current, presses and rubber bands only
// select. It has no registration of its own, so no such editor is made by name.
class default_model_editor : public model_editor {
public:
    std::string name() const override { return "default_model_editor"; }
    wxString title() const override;
    wxString help_text() const override { return wxString(); }
};

} // namespace pelarn
