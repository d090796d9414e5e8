// The one owner of the UV tools: their list in the order added, the current one and
// the grid snapping the UV view applies to drags. Every change fires
// `property_changed` with the manager (as uv_editor_manager*) as sender and is never
// recorded in the history; nothing here is saved.
//
// Rules it keeps beyond plain storage: removing the current tool leaves none current
// (the manager would otherwise keep pointing at a tool it no longer owns), and a snap
// interval that is not finite is refused (a NaN would snap every drag to NaN); 0 or
// below is kept as typed and means no grid.
//
// It is the face the start commands switch tools through, and the UV view's source
// of grid snapping: it installs itself for both while it lives.
#pragma once
#include <string>
#include <vector>

#include "commands/command_targets.h"
#include "core/event_args.h"
#include "core/uv.h"

namespace pelarn {

class uv_editor;

class uv_editor_manager : public uv_editor_switch {
public:
    static constexpr float default_snap_interval = 0.05f;

    static uv_editor_manager& instance();

    uv_editor_manager(const uv_editor_manager&) = delete;
    uv_editor_manager& operator=(const uv_editor_manager&) = delete;
    // Deletes every tool in list order without deactivating the current one.
    ~uv_editor_manager() override;

    // Takes ownership; std::invalid_argument "null editor" or "already added editor".
    void add_editor(uv_editor* editor);
    // Gives ownership back; std::invalid_argument "not added editor". The current tool
    // is deactivated first and none is current afterwards.
    void remove_editor(uv_editor* editor);
    uv_editor* find_editor(const std::string& name) const;
    const std::vector<uv_editor*>& editors() const { return editors_; }

    uv_editor* current() const { return current_; }
    std::string current_editor_name() const override;
    // Deactivates the old tool, stores the new one, activates it, fires "current".
    void set_current(uv_editor* editor);
    // An unknown name leaves no tool current.
    void set_current_by_name(const std::string& name) override;
    void next_mode_of_current() override;

    bool snapping() const { return snapping_; }
    void set_snapping(const bool& value);
    float snap_interval() const { return snap_interval_; }
    // Ignores a value that is not finite; 0 or below turns the grid off.
    void set_snap_interval(const float& value);

    // Each coordinate to the nearest multiple of the snap interval, halfway away from 0.
    uv snap_to_grid(const uv& p) const;

    property_signal property_changed;

private:
    uv_editor_manager();

    std::vector<uv_editor*> editors_;
    uv_editor* current_ = nullptr;
    bool snapping_ = false;
    float snap_interval_ = default_snap_interval;
};

// Creates the five UV tools in their tool-bar order (selection only, translation,
// rotation, scale, magnet) and makes the translation tool current. Tools already
// registered under their names are kept.
void register_uv_editors();

} // namespace pelarn
