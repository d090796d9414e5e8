// The face of the models whose uv points the UV view selects, picks and draws. Uv ids
// name one face corner each.
#pragma once
#include "core/screen_point.h"
#include "core/uv.h"

namespace pelarn {

class selection_region;
class uv_view;
class uv_view_click_info;
class uv_view_drawing;

class uv_editable {
public:
    virtual ~uv_editable() = default;

    virtual void select_uv(int uv_id, bool value) = 0;
    virtual bool is_uv_selected(int uv_id) const = 0;
    virtual void select_all_uvs(bool value) = 0;
    virtual void select_uvs_in_region(const selection_region& region, uv_view& view, bool value) = 0;
    // The mean of the counted uv points, (0,0) when none; `count` receives how many.
    virtual uv uv_selection_center(bool selected_only, int& count) const = 0;
    virtual void draw_uvs(uv_view_drawing& drawing) = 0;
    // Adds every uv id hit to `hits`; true when something was hit.
    virtual bool hit_test_uv(const screen_point& point, int range, uv_view& view, uv_view_click_info& hits) = 0;
};

} // namespace pelarn
