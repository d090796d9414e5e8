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
    // of the container; it is not owned by the registration.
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

    std::map<std::string, wxWindow*> panels_;
    wxWindow* current_ = nullptr;
};

} // namespace pelarn
