// A panel that shows and edits the properties of one object of class T through the
// property boxes it holds as direct children.
#pragma once
#include <wx/panel.h>

#include "controls/property_ctrl_interface.h"
#include "controls/property_panel_interface.h"

namespace pelarn {

template <class T>
class property_panel : public wxPanel, public property_panel_interface {
public:
    explicit property_panel(wxWindow* parent)
        : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxNO_BORDER,
                  wxT("panel"))
    {
    }

    // Binds the panel and every box that is a direct child to t (null detaches).
    // Retargeting to the object already shown refreshes nothing.
    virtual void set_target(T* t)
    {
        if (t == target_) return;
        target_ = t;
        // Only direct children are visited: boxes are created with the panel itself
        // as their parent.
        for (wxWindow* child : GetChildren()) {
            if (auto* box = dynamic_cast<property_ctrl_interface<T>*>(child)) box->set_target(t);
        }
    }

    void set_object(object* o) override { set_target(dynamic_cast<T*>(o)); }

    T* target() const { return target_; }

private:
    T* target_ = nullptr;
};

} // namespace pelarn
