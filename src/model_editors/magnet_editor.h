// The soft-selection move tool: a drag on the handle or on a model moves everything
// within a sphere of "range" around the handle centre "pos", each point (element
// mode) or model centre (model mode) by the drag weighted by the falloff of its
// distance. Ctrl drags only the handle, Ctrl+Shift sets the range by the distance
// dragged, Ctrl+Alt turns the handle. The option panel applies "move" once.
//
// Every step starts again from the state at the drag's start, so "move" is always the
// whole displacement since the press. A range of 0 or less reaches nothing (the weight
// would divide by it), and an unknown falloff type is refused by its setter, before a
// drag could open its history group.
#pragma once
#include <map>

#include <boost/signals2/connection.hpp>

#include "model_editors/handle_move_editor.h"
#include "models/tools/magnet_mover.h"

namespace pelarn {

class magnet_editor : public handle_move_editor {
public:
    PELARN_DECLARE_TYPE();

    // Points of the range circle drawn during a range drag.
    static constexpr int range_circle_points = 64;

    magnet_editor();

    std::string name() const override { return "magnet_editor"; }
    wxString title() const override;
    wxString help_text() const override;

    void activate() override;
    void on_drag_begin(model_view& view) override;
    void on_drag(model_view& view) override;
    void on_drag_end(model_view& view) override;
    void draw(model_view_drawing& d) override;
    bool hit_test_handle(int x, int y, int range, model_view& view, object*& handle, int& part, int& layer,
                         float& depth) override;
    // The base's transaction; the drag centre becomes "pos".
    void begin_transform() override;

    vector move() const { return move_; }
    void set_move(const vector& v) { set_property(move_, v, "move"); }
    vector pos() const { return followed_point(); }
    void set_pos(const vector& v) { set_followed_point(v); }
    float range() const { return range_; }
    void set_range(const float& r) { set_property(range_, r, "range"); }
    pelarn::magnet_type magnet_type() const { return magnet_type_; }
    // std::logic_error "invalid magnet type" for a value outside 0..3; nothing changes.
    void set_magnet_type(const pelarn::magnet_type& t);
    bool selection_only() const { return selection_only_; }
    void set_selection_only(const bool& v) { set_property(selection_only_, v, "selection_only"); }

    static magnet_falloff falloff_function(pelarn::magnet_type t) { return magnet_falloff_function(t); }

    // Moves the targets of the running transform by "move" around the drag centre;
    // the handle travels along.
    void apply_move();

protected:
    void on_current_model_property_changed(const property_event_args& e) override;
    void take_selection_point() override;

private:
    vector move_;
    pelarn::magnet_type magnet_type_ = pelarn::magnet_type::normal;
    float range_ = 500.0f;
    bool selection_only_ = false;
    vector drag_center_;
    bool moving_ = false;
    bool range_drag_ = false;
    std::map<model*, vector> reference_points_;
    boost::signals2::scoped_connection own_connection_;
};

} // namespace pelarn
