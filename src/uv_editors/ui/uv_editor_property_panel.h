// The "UV editor" dock window: it shows the option panel of the current UV tool, with
// that tool as the panel's target, and hides every other panel with no target (the
// selection-only tool has none, so the window is then empty). It follows the UV
// editor manager's "current" event through a scoped connection, so a destroyed
// window is never called again. Its shortcut manager holds no keys of its own: it
// passes keys on to its child, the UV view panel's table.
#pragma once
#include <memory>

#include <boost/signals2/connection.hpp>

#include "controls/property_panel_container.h"
#include "core/event_args.h"

namespace pelarn {

class shortcut_manager;

class uv_editor_property_panel : public property_panel_container {
public:
    explicit uv_editor_property_panel(wxWindow* parent);
    ~uv_editor_property_panel() override;

    shortcut_manager& shortcuts() { return *shortcuts_; }

    void on_manager_property_changed(const property_event_args& e);

private:
    std::unique_ptr<shortcut_manager> shortcuts_;
    boost::signals2::scoped_connection connection_;
};

// Builds the four UV tools' option panels as children of the window and registers
// each under its tool's type name.
void add_uv_editor_panels(uv_editor_property_panel& pane);

} // namespace pelarn
