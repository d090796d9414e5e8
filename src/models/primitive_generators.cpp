/*
 * Builds the primitive shapes by appending points and the faces that join them to the caller's
 * lists. Small helpers lay down rings and grids and return the index of their first point; the
 * faces are then written by index arithmetic from there, so the order in which points are appended
 * must match the order the face code expects. Each generator notes the list size before adding its
 * points, which lets it append to lists that already hold something. Seams are closed by wrapping
 * indices, not by repeating points.
 */
#include "models/primitive_generators.h"

#include <cmath>
#include <utility>

namespace pelarn {

namespace {

// Single-precision constants, so every platform puts the points at the same places.
constexpr float pi_f = 3.1415927f;
constexpr float two_pi_f = 6.2831855f;
// Bands from pole to pole that a sphere needs to have a ring at all.
constexpr int min_sphere_bands = 2;

// Radius of ring i of n rings growing out to the full radius extent / 2.
float ring_radius(float extent, int i, int n)
{
    // The last ring, i = n, lands on extent / 2: with extent 8 and n = 4 the radii are 1, 2, 3 and
    // 4. n must not be 0.
    return static_cast<float>(i) * extent / static_cast<float>(2 * n);
}

// Taken just before a point is added, this is the index that point will get.
int count(const std::vector<vertex>& vertices) { return static_cast<int>(vertices.size()); }

void add_point(std::vector<vertex>& vertices, float x, float y, float z)
{
    vertices.emplace_back(vector(x, y, z));
}

// The corner order decides which side is the front, so callers must keep it consistent with their
// neighbouring faces. The indices refer to the whole vertex list, not to the current shape.
void add_quad(std::vector<face>& faces, int a, int b, int c, int d)
{
    faces.emplace_back(a, b, c, d, nullptr, false);
}

void add_triangle(std::vector<face>& faces, int a, int b, int c)
{
    faces.emplace_back(a, b, c, nullptr, false);
}

// divx points on the ellipse of radii rx (along x) and rz (along z) around (pos.x, y,
// pos.z); returns the index of the first.
int add_ring(std::vector<vertex>& vertices, const vector& pos, float y, float rx, float rz, int divx)
{
    const int first = count(vertices);
    // The full turn is split into divx steps and the end point is left out, because it would
    // coincide with point 0. With divx = 4 the points lie towards +z, +x, -z and -x.
    const float step = two_pi_f / static_cast<float>(divx);
    for (int j = 0; j < divx; ++j) {
        const float a = static_cast<float>(j) * step;
        add_point(vertices, pos.x + rx * std::sin(a), y, pos.z + rz * std::cos(a));
    }
    return first;
}

// One band of quads between two rings of divx points each.
void add_band(std::vector<face>& faces, int upper, int lower, int divx)
{
    for (int j = 0; j < divx; ++j) {
        // Wraps the last quad back to the first point: with divx = 4, j = 3 joins points 3 and 0.
        // Both rings must start at the same angle and run the same way, or the band would twist.
        const int next = (j + 1) % divx;
        add_quad(faces, upper + j, lower + j, lower + next, upper + next);
    }
}

// The faces of a round shape made of `ring_count` consecutive rings of divx points
// starting at first_ring, from the single vertex `top` down to the single vertex
// `bottom`: a fan, the bands of quads, a fan.
void add_round_faces(std::vector<face>& faces, int top, int first_ring, int ring_count, int divx, int bottom)
{
    // Needs ring_count of at least 1; with 0, last_ring below would point before the first ring.
    // The callers' division checks ensure this. With divx = 8 and 3 rings the result is 16
    // triangles and 16 quads.
    for (int j = 0; j < divx; ++j) add_triangle(faces, top, first_ring + j, first_ring + (j + 1) % divx);
    for (int r = 0; r + 1 < ring_count; ++r) add_band(faces, first_ring + r * divx, first_ring + (r + 1) * divx, divx);
    const int last_ring = first_ring + (ring_count - 1) * divx;
    // The bottom point stands between the two ring points, which reverses the turning direction of
    // the top fan so that these triangles face away from the shape too.
    for (int j = 0; j < divx; ++j) add_triangle(faces, last_ring + j, bottom, last_ring + (j + 1) % divx);
}

// A grid of (divx + 1)(divz + 1) points at height y, rows along z, columns along x.
int add_grid(std::vector<vertex>& vertices, const vector& pos, const vector& size, float y, int divx, int divz)
{
    const int first = count(vertices);
    const float x0 = pos.x - size.x / 2.0f;
    const float z0 = pos.z - size.z / 2.0f;
    const float dx = size.x / static_cast<float>(divx);
    const float dz = size.z / static_cast<float>(divz);
    // Both loops include their end value, since n segments need n + 1 points. Row 0 lies at the
    // smallest z and column 0 at the smallest x, which grid_index and grid_border rely on.
    for (int i = 0; i <= divz; ++i) {
        for (int j = 0; j <= divx; ++j) add_point(vertices, x0 + static_cast<float>(j) * dx, y, z0 + static_cast<float>(i) * dz);
    }
    return first;
}

// A row holds divx + 1 points: with divx = 2, row 1 starts at first + 3.
int grid_index(int first, int divx, int i, int j) { return first + i * (divx + 1) + j; }

// The border of a grid in ring order: from the corner (xmin, zmax) along the front,
// the right, the back and the left side.
std::vector<int> grid_border(int first, int divx, int divz)
{
    // Each side leaves its last corner to the next side, so no corner appears twice and the length
    // is 2 * (divx + divz). With first = 0, divx = 2 and divz = 1 the result is 3, 4, 5, 2, 1, 0.
    std::vector<int> border;
    border.reserve(2 * (divx + divz));
    for (int k = 0; k < divx; ++k) border.push_back(grid_index(first, divx, divz, k));
    for (int k = 0; k < divz; ++k) border.push_back(grid_index(first, divx, divz - k, divx));
    for (int k = 0; k < divx; ++k) border.push_back(grid_index(first, divx, 0, divx - k));
    for (int k = 0; k < divz; ++k) border.push_back(grid_index(first, divx, k, 0));
    return border;
}

} // namespace

void rectangle_mesh(std::vector<vertex>& vertices, std::vector<face>& faces, const vector& pos,
                    const vector& size, int divx, int divz)
{
    // Checked before add_grid, which divides by both counts.
    if (divx < 1 || divz < 1) return;
    const int first = add_grid(vertices, pos, size, pos.y, divx, divz);
    for (int i = 0; i < divz; ++i) {
        for (int j = 0; j < divx; ++j) {
            add_quad(faces, grid_index(first, divx, i, j), grid_index(first, divx, i + 1, j),
                     grid_index(first, divx, i + 1, j + 1), grid_index(first, divx, i, j + 1));
        }
    }
}

void box_mesh(std::vector<vertex>& vertices, std::vector<face>& faces, const vector& pos, const vector& size,
              int divx, int divy, int divz)
{
    if (divx < 1 || divy < 1 || divz < 1) return;
    const float xmin = pos.x - size.x / 2.0f;
    const float xmax = pos.x + size.x / 2.0f;
    const float zmin = pos.z - size.z / 2.0f;
    const float zmax = pos.z + size.z / 2.0f;
    const float ytop = pos.y + size.y / 2.0f;
    const float ybottom = pos.y - size.y / 2.0f;
    const float dx = size.x / static_cast<float>(divx);
    const float dy = size.y / static_cast<float>(divy);
    const float dz = size.z / static_cast<float>(divz);

    const int top = add_grid(vertices, pos, size, ytop, divx, divz);
    const int bottom = add_grid(vertices, pos, size, ybottom, divx, divz);
    // One index list per level from top to bottom, divy + 1 in all. The first and last reuse the
    // border points of the two grids, so the sides share vertices with the top and bottom.
    std::vector<std::vector<int>> rings;
    rings.reserve(divy + 1);
    rings.push_back(grid_border(top, divx, divz));
    for (int r = 1; r < divy; ++r) {
        const float y = ytop - static_cast<float>(r) * dy;
        std::vector<int> ring;
        ring.reserve(2 * (divx + divz));
        auto add = [&](float x, float z) {
            // The index is stored before the point is added, while the list size still equals it.
            ring.push_back(count(vertices));
            add_point(vertices, x, y, z);
        };
        // These four walks must keep the start corner and direction of grid_border, so that slot k
        // of each ring lies on the same vertical line. A different order would skew the side
        // quads.
        for (int k = 0; k < divx; ++k) add(xmin + static_cast<float>(k) * dx, zmax);
        for (int k = 0; k < divz; ++k) add(xmax, zmax - static_cast<float>(k) * dz);
        for (int k = 0; k < divx; ++k) add(xmax - static_cast<float>(k) * dx, zmin);
        for (int k = 0; k < divz; ++k) add(xmin, zmin + static_cast<float>(k) * dz);
        rings.push_back(std::move(ring));
    }
    rings.push_back(grid_border(bottom, divx, divz));

    for (int i = 0; i < divz; ++i) {
        for (int j = 0; j < divx; ++j) {
            add_quad(faces, grid_index(top, divx, i, j), grid_index(top, divx, i + 1, j),
                     grid_index(top, divx, i + 1, j + 1), grid_index(top, divx, i, j + 1));
        }
    }
    // The bottom faces down: the top's quads turned over.
    for (int i = 0; i < divz; ++i) {
        for (int j = 0; j < divx; ++j) {
            add_quad(faces, grid_index(bottom, divx, i + 1, j + 1), grid_index(bottom, divx, i + 1, j),
                     grid_index(bottom, divx, i, j), grid_index(bottom, divx, i, j + 1));
        }
    }
    // With all three divisions at 2 a ring has 8 points, giving 16 side quads besides the 4 on top
    // and 4 below, on 26 vertices.
    const int ring_size = 2 * (divx + divz);
    for (int r = 0; r < divy; ++r) {
        const std::vector<int>& upper = rings[r];
        const std::vector<int>& lower = rings[r + 1];
        for (int k = 0; k < ring_size; ++k) {
            const int next = (k + 1) % ring_size;
            // Same corner order as add_band, but through the index lists, because the border
            // points of a grid are not consecutive in the vertex list.
            add_quad(faces, upper[k], lower[k], lower[next], upper[next]);
        }
    }
}

void circle_mesh(std::vector<vertex>& vertices, std::vector<face>& faces, const vector& pos,
                 const vector& size, int divx, int divz)
{
    if (divx < 1 || divz < 1) return;
    const int centre = count(vertices);
    add_point(vertices, pos.x, pos.y, pos.z);
    const int first_ring = count(vertices);
    // Starts at 1 because ring 0 would have radius 0 and fall onto the centre point.
    for (int i = 1; i <= divz; ++i) {
        add_ring(vertices, pos, pos.y, ring_radius(size.x, i, divz), ring_radius(size.z, i, divz), divx);
    }
    for (int j = 0; j < divx; ++j) add_triangle(faces, centre, first_ring + j, first_ring + (j + 1) % divx);
    // The inner ring takes the role of the upper one, which makes the quads face up like the fan.
    // With divz = 1 there is no band, only the fan.
    for (int i = 0; i + 1 < divz; ++i) add_band(faces, first_ring + i * divx, first_ring + (i + 1) * divx, divx);
}

void sphere_mesh(std::vector<vertex>& vertices, std::vector<face>& faces, const vector& pos,
                 const vector& size, int divx, int divy)
{
    if (divx < 1 || divy < 1) return;
    const int bands = divy < min_sphere_bands ? min_sphere_bands : divy;
    const int top = count(vertices);
    add_point(vertices, pos.x, pos.y + size.y / 2.0f, pos.z);
    const int first_ring = count(vertices);
    const float step = pi_f / static_cast<float>(bands);
    // t is the angle from the top pole. Both ends are left out, since the poles are single points.
    // With 4 bands the rings sit at 45, 90 and 135 degrees, the middle one at full radius and at
    // the height of pos.y.
    for (int i = 1; i < bands; ++i) {
        const float t = static_cast<float>(i) * step;
        const float s = std::sin(t);
        add_ring(vertices, pos, pos.y + size.y / 2.0f * std::cos(t), size.x / 2.0f * s, size.z / 2.0f * s, divx);
    }
    const int bottom = count(vertices);
    add_point(vertices, pos.x, pos.y - size.y / 2.0f, pos.z);
    add_round_faces(faces, top, first_ring, bands - 1, divx, bottom);
}

void cylinder_mesh(std::vector<vertex>& vertices, std::vector<face>& faces, const vector& pos,
                   const vector& size, int divx, int divy, int divz)
{
    if (divx < 1 || divy < 1 || divz < 1) return;
    const float ytop = pos.y + size.y / 2.0f;
    const float ybottom = pos.y - size.y / 2.0f;
    const int top = count(vertices);
    add_point(vertices, pos.x, ytop, pos.z);
    const int first_ring = count(vertices);
    auto cap_ring = [&](float y, int i) {
        add_ring(vertices, pos, y, ring_radius(size.x, i, divz), ring_radius(size.z, i, divz), divx);
    };
    // The outermost ring of each cap is also the rim of the side, so the side loop adds just the
    // divy - 1 rings between the rims.
    for (int i = 1; i <= divz; ++i) cap_ring(ytop, i);
    for (int r = 1; r < divy; ++r) {
        const float y = ytop - static_cast<float>(r) * size.y / static_cast<float>(divy);
        add_ring(vertices, pos, y, size.x / 2.0f, size.z / 2.0f, divx);
    }
    for (int i = divz; i >= 1; --i) cap_ring(ybottom, i);
    const int bottom = count(vertices);
    add_point(vertices, pos.x, ybottom, pos.z);
    // divz rings for each cap plus divy - 1 for the side: divz = 2 and divy = 3 give 6 rings. The
    // count must match the loops above, or the bottom fan would use the wrong ring.
    add_round_faces(faces, top, first_ring, 2 * divz + divy - 1, divx, bottom);
}

void corn_mesh(std::vector<vertex>& vertices, std::vector<face>& faces, const vector& pos, const vector& size,
               int divx, int divy, int divz)
{
    if (divx < 1 || divy < 1 || divz < 1) return;
    const float apex_y = pos.y + size.y;
    const int apex = count(vertices);
    add_point(vertices, pos.x, apex_y, pos.z);
    const int first_ring = count(vertices);
    // Height and radius both change linearly with r, which keeps the slope straight. With size.x =
    // size.y = 4 and divy = 4, ring 1 is 1 below the apex with radius 0.5. With divy = 1 there are
    // no slope rings and the apex fan reaches the base rim directly.
    for (int r = 1; r < divy; ++r) {
        add_ring(vertices, pos, apex_y - static_cast<float>(r) * size.y / static_cast<float>(divy),
                 ring_radius(size.x, r, divy), ring_radius(size.z, r, divy), divx);
    }
    // Runs from the rim inwards to continue the top-down ring order. Its first ring, at full
    // radius, also ends the slope.
    for (int i = divz; i >= 1; --i) {
        add_ring(vertices, pos, pos.y, ring_radius(size.x, i, divz), ring_radius(size.z, i, divz), divx);
    }
    const int base = count(vertices);
    add_point(vertices, pos.x, pos.y, pos.z);
    add_round_faces(faces, apex, first_ring, divy - 1 + divz, divx, base);
}

void ring_mesh(std::vector<vertex>& vertices, std::vector<face>& faces, const vector& pos, const vector& size,
               int divx, int divy)
{
    if (divx < 1 || divy < 1) return;
    const int first = count(vertices);
    const float ring_step = two_pi_f / static_cast<float>(divx);
    const float tube_step = two_pi_f / static_cast<float>(divy);
    const float tube = size.y / 2.0f;
    for (int i = 0; i < divx; ++i) {
        const float a = static_cast<float>(i) * ring_step;
        for (int j = 0; j < divy; ++j) {
            const float b = static_cast<float>(j) * tube_step;
            // Distance from the tube's centre line, outwards when positive; j = 0 is the outermost
            // point. With size.x = 4 and size.y = 2 the points on the +x side range between x
            // offsets 1 and 3, so the torus can be wider than size.x.
            const float across = tube * std::cos(b);
            add_point(vertices, pos.x + (size.x / 2.0f + across) * std::sin(a), pos.y + tube * std::sin(b),
                      pos.z + (size.z / 2.0f + across) * std::cos(a));
        }
    }
    // Points are stored tube circle by tube circle, divy to each. Both directions wrap: with divx
    // = 4 and divy = 3, index(4, 3) is first again, which closes the ring and the tube.
    auto index = [&](int i, int j) { return first + (i % divx) * divy + (j % divy); };
    for (int i = 0; i < divx; ++i) {
        for (int j = 0; j < divy; ++j) add_quad(faces, index(i, j), index(i + 1, j), index(i + 1, j + 1), index(i, j + 1));
    }
}

} // namespace pelarn
