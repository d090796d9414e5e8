// The element slots of the models whose two elements are a position (1) and a focus
// (2) point: the camera and the lights built on light_base. Owner has the public
// accessors of both points, global and local, and of their selection flags; its
// model slots forward to the functions of the same names here. Element masks act on
// the points only with the point bit set.
#pragma once
#include "core/history.h"
#include "models/element_points.h"
#include "models/model.h"
#include "models/model_view_services.h"
#include "models/mover.h"
#include "models/selection_region.h"

namespace pelarn {

template <class Owner>
class position_focus_elements {
public:
    // `id_error`: the message for an element id other than the two.
    explicit constexpr position_focus_elements(const char* id_error) : id_error_(id_error) {}

    void select_element(Owner& o, int element_id, bool value) const
    {
        check_element_id(element_id, Owner::focus_element, id_error_);
        if (element_id == Owner::position_element)
            o.set_pos_select(value);
        else
            o.set_focus_select(value);
    }

    bool is_element_selected(const Owner& o, int element_id) const
    {
        check_element_id(element_id, Owner::focus_element, id_error_);
        return element_id == Owner::position_element ? o.pos_select() : o.focus_select();
    }

    vector element_position(const Owner& o, int element_id) const
    {
        check_element_id(element_id, Owner::focus_element, id_error_);
        return element_id == Owner::position_element ? o.pos() : o.focus();
    }

    void select_all_elements(Owner& o, bool value, int element_kinds) const
    {
        if (!(element_kinds & model::point_elements)) return;
        o.set_pos_select(value);
        o.set_focus_select(value);
    }

    void select_elements_in_region(Owner& o, const selection_region& region, model_view& view, bool value,
                                   int element_kinds) const
    {
        if (!(element_kinds & model::point_elements)) return;
        if (region.contains(model_view_services::window_position(view, o.pos()))) o.set_pos_select(value);
        if (region.contains(model_view_services::window_position(view, o.focus()))) o.set_focus_select(value);
    }

    void invert_element_selection(Owner& o, int element_kinds) const
    {
        if (!(element_kinds & model::point_elements)) return;
        o.set_pos_select(!o.pos_select());
        o.set_focus_select(!o.focus_select());
    }

    vector selection_center(const Owner& o, bool elements, int* count) const
    {
        return element_selection_center({{o.pos_select(), o.pos()}, {o.focus_select(), o.focus()}}, elements, count);
    }

    pelarn::bounding_box bounding_box(const Owner& o) const { return element_bounding_box({o.pos(), o.focus()}); }

    // Keeps both points where they are in global space, as one undo step.
    void reset_matrix(Owner& o, const char* group_name) const
    {
        history_grouping_scope group(group_name);
        o.set_pos_local(o.pos());
        o.set_focus_local(o.focus());
        o.model::reset_matrix();
    }

    // Keeps the local points as the move's starts and records the global ones, so one
    // undo of the move editor's group puts both back.
    void begin_move(Owner& o, vector& start_pos, vector& start_focus) const
    {
        start_pos = o.pos_local();
        start_focus = o.focus_local();
        if (!o.is_in_document()) return;
        record_global_point(&o, &Owner::pos, &Owner::set_pos, "pos");
        record_global_point(&o, &Owner::focus, &Owner::set_focus, "focus");
    }

    void move_elements(Owner& o, mover& m, bool selected_only, const vector& start_pos,
                       const vector& start_focus) const
    {
        if (!selected_only || o.pos_select()) o.set_pos_local(m.moved_position(start_pos));
        if (!selected_only || o.focus_select()) o.set_focus_local(m.moved_position(start_focus));
    }

private:
    const char* id_error_;
};

} // namespace pelarn
