// The scrolled area under a list of objects: it holds one property panel per class
// name and shows the one that fits the current object.
#pragma once
#include <map>
#include <string>

#include <wx/scrolwin.h>

namespace pelarn {

class object;

class property_panel_container : public wxScrolledWindow {
public:
    explicit property_panel_container(wxWindow* parent);
    ~property_panel_container() override;

    // Registers a hidden panel for a class name. The window must already be a child
    // of the container; it moves into the container's content holder and is not
    // owned by the registration.
    void add_panel(wxWindow* panel, const std::string& class_name, bool expand, bool stretch);
    // Shows the panel of o's class (none for null or an unregistered class) and
    // hands it o; the panel shown before is hidden and detached.
    void show_panel(object* o);
    // Unregisters a panel without hiding or destroying it; callers that remove the
    // current panel show another object first.
    void remove_panel(const std::string& class_name);

    wxWindow* current() const { return current_; }

private:
    void relayout();

    // The only child of the scrolled area. The registered panels live inside it, so
    // scrolling moves one visible window and never the hidden panels, which the
    // toolkit refuses to move.
    wxWindow* content_ = nullptr;
    std::map<std::string, wxWindow*> panels_;
    wxWindow* current_ = nullptr;
};

} // namespace pelarn
