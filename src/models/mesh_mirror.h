// The mirror aid of the display mesh: appends the mirror image of a mesh's element
// arrays about an axis-aligned plane.
#pragma once
#include <vector>

#include "models/mesh_records.h"

namespace pelarn {

// Mirrors about the plane where coordinate `axis` (0 x, 1 y, 2 z) equals `position`.
// A vertex within `tolerance` of the plane is snapped onto it and shared by both
// halves; an edge between two such vertices is shared too. Every other vertex and edge
// gets a mirrored copy, and every face a mirrored copy with its winding reversed, so
// both halves face outwards. With `interpolate`, every open border (an edge of exactly
// one face) is bridged to its mirror image by a quad, or by a triangle when one end
// lies on the plane. New elements follow the old ones: vertices; edges, then bridge
// edges; faces, then bridge faces.
void mirror_mesh_elements(std::vector<vertex>& vertices, std::vector<edge>& edges, std::vector<face>& faces,
                          int axis, float position, float tolerance, bool interpolate);

} // namespace pelarn
