// The "Model editor" pane: it shows the option panel of the current model editor,
// with that editor as the panel's target, and hides every other panel with no target.
// It follows the editor manager's "current" event; the connection is scoped, so a
// destroyed pane is never called again. Its shortcut manager holds no keys of its
// own: it only lets the key handling find a manager for the pane and pass the keys
// on to its children (the model view's).
#pragma once
#include <memory>

#include <boost/signals2/connection.hpp>

#include "controls/property_panel_container.h"
#include "core/event_args.h"

namespace pelarn {

class shortcut_manager;

class model_editor_property_panel : public property_panel_container {
public:
    explicit model_editor_property_panel(wxWindow* parent);
    ~model_editor_property_panel() override;

    shortcut_manager& shortcuts() { return *shortcuts_; }

    void on_current(const property_event_args& e);

private:
    std::unique_ptr<shortcut_manager> shortcuts_;
    boost::signals2::scoped_connection connection_;
};

// Builds the option panels of the editors that have one, as children of the pane,
// and registers each under its editor's type name.
void add_model_editor_panels(model_editor_property_panel& pane);

} // namespace pelarn
