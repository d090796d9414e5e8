/*
 * Small helpers that work only on the points, flags and output pointers handed to them and keep no
 * state of their own. Each treats a point as a position with a flag or an id beside it, so callers
 * decide which points they have.
 */
#include "models/element_points.h"

#include <algorithm>
#include <stdexcept>

#include "core/document_data.h"
#include "core/model_view_drawing.h"
#include "util/error.h"

namespace pelarn {

vector element_selection_center(std::initializer_list<element_point> points, bool elements, int* count)
{
    vector sum;
    int n = 0;
    for (const element_point& p : points) {
        if (elements && !p.selected) continue;
        sum += p.position;
        ++n;
    }
    if (count) *count = n;
    return n == 0 ? vector() : sum / static_cast<float>(n);
}

bounding_box element_bounding_box(std::initializer_list<vector> points)
{
    // The box starts at the first point instead of at zero, so the origin is not drawn into it;
    // the list must therefore hold a point.
    const vector& first = *points.begin();
    bounding_box box;
    box.min_x = box.max_x = first.x;
    box.min_y = box.max_y = first.y;
    box.min_z = box.max_z = first.z;
    for (const vector& p : points) box.add(p);
    return box;
}

bool report_element_hit(int id, int hit_layer, float hit_depth, int* element_id, int* layer, float* depth)
{
    if (element_id) *element_id = id;
    if (layer) *layer = hit_layer;
    if (depth) *depth = hit_depth;
    return true;
}

void draw_element_point(model_view_drawing& d, const vector& p)
{
    d.begin(model_view_drawing::points);
    d.vertex(p);
    d.end();
}

void check_element_id(int element_id, int element_count, const char* message)
{
    if (element_id < 1 || element_id > element_count) PELARN_THROW(std::invalid_argument, message);
}

void set_selection_flag(document_data& owner, bool& flag, bool value, const char* name)
{
    if (flag == value) return;
    // Stored before the event, so handlers that read the flag see the new value; past the test
    // above, the old one is !value.
    flag = value;
    owner.raise_property_changed(name, !value, value);
}

} // namespace pelarn
