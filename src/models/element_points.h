// The element handling that the camera and the lights share. Their elements are
// points (and the line light's segment between two of them), each with a selection
// flag of its own, kept in local coordinates and seen in global ones.
#pragma once
#include <initializer_list>

#include "core/history.h"
#include "core/property_memento.h"
#include "core/vector.h"
#include "models/bounding_box.h"

namespace pelarn {

class document_data;
class model_view_drawing;

// Element points are drawn this many pixels wide.
constexpr float element_point_size = 5.0f;

// One element as the selection centre counts it.
struct element_point {
    bool selected;
    vector position;
};

// The mean of the selected points' positions, or of all of them when `elements` is
// false; zero when none counts. `count`, when given, receives how many counted.
vector element_selection_center(std::initializer_list<element_point> points, bool elements, int* count);

// The axis-aligned box spanned by the points (at least one).
bounding_box element_bounding_box(std::initializer_list<vector> points);

// Fills the hit test's outputs that are asked for and returns true.
bool report_element_hit(int id, int hit_layer, float hit_depth, int* element_id, int* layer, float* depth);

// One element point, drawn in the drawing's current state.
void draw_element_point(model_view_drawing& d, const vector& p);

// Throws std::invalid_argument with `message` for an id outside 1 .. element_count.
void check_element_id(int element_id, int element_count, const char* message);

// Sets one selection flag of `owner` and fires `name` with the old and new values;
// an equal value changes and fires nothing. Selection is never recorded.
void set_selection_flag(document_data& owner, bool& flag, bool value, const char* name);

// Records one global point of `owner` in the history through its global getter and
// setter. The move editors suspend the history during a drag, so these records, made
// as the move begins, are all that undoes it.
template <class Owner>
void record_global_point(Owner* owner, vector (Owner::*getter)() const, void (Owner::*setter)(const vector&),
                         const char* name)
{
    history::instance().add(new property_memento<Owner, vector>(
        owner, [getter](const Owner* o) { return (o->*getter)(); },
        [setter](Owner* o, const vector& p) { (o->*setter)(p); }, property_text<Owner>(name)));
}

} // namespace pelarn
