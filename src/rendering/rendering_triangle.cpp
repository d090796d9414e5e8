/*
 * Keeps the corner data of a render in two growing arrays and makes triangle records that name
 * their corners by index. Indices stay right when an array moves its storage to grow, where
 * element pointers would not; `release` ends the use of all indices given out before.
 */
#include "rendering/rendering_triangle.h"

#include <algorithm>
#include <limits>
#include <stdexcept>

#include "util/error.h"

namespace pelarn {

// The 64-byte alignment rounds the size up to a multiple of 64, so one byte too many would double
// each record to 128.
static_assert(sizeof(rendering_triangle) <= 64, "the render keeps one record per triangle: keep it small");

namespace {

// Appends `value` and returns its index, which must fit the records' 32 bits.
template <class T>
std::uint32_t append(std::vector<T>& values, const T& value)
{
    // The highest index ever returned is therefore 4294967294.
    if (values.size() >= std::numeric_limits<std::uint32_t>::max())
        PELARN_THROW(std::overflow_error, "too many corners for a render");
    values.push_back(value);
    return static_cast<std::uint32_t>(values.size() - 1);
}

template <class T>
void reserve_more(std::vector<T>& values, std::size_t additional)
{
    const std::size_t needed = values.size() + additional;
    // With 10 values in a capacity of 12, one more needs no new storage.
    if (needed <= values.capacity()) return;
    values.reserve(std::max(needed, values.capacity() + values.capacity() / 2));
}

} // namespace

std::uint32_t rendering_vertex_arrays::add_position(const vector& p)
{
    return append(positions_, p);
}

std::uint32_t rendering_vertex_arrays::add_normal(const vector& n)
{
    return append(normals_, n);
}

void rendering_vertex_arrays::reserve(std::size_t positions, std::size_t normals)
{
    reserve_more(positions_, positions);
    reserve_more(normals_, normals);
}

void rendering_vertex_arrays::release()
{
    std::vector<vector>().swap(positions_);
    std::vector<vector>().swap(normals_);
}

std::size_t rendering_vertex_arrays::memory_bytes() const
{
    // Counts capacity, not size, so room reserved but unused is included.
    return positions_.capacity() * sizeof(vector) + normals_.capacity() * sizeof(vector);
}

rendering_triangle rendering_triangle::make(rendering_vertex_arrays& arrays, const vector (&positions)[3],
                                            const vector (&normals)[3], const pelarn::uv (&uvs)[3],
                                            const rendering_material* material)
{
    rendering_triangle t;
    // The record keeps this address, so `arrays` must outlive it.
    t.arrays = &arrays;
    for (int i = 0; i < 3; ++i) {
        t.position_indices[i] = arrays.add_position(positions[i]);
        t.normal_indices[i] = arrays.add_normal(normals[i]);
        t.uvs[i] = uvs[i];
    }
    t.material = material;
    return t;
}

} // namespace pelarn
