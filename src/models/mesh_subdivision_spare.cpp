#include "models/mesh_subdivision.h"

#include <mutex>

#include "util/heap_policy.h"

// A dropped display mesh hands its storage on: the record arrays and the working
// arrays of the last one dropped wait, within the heap policy's bound on free memory
// kept, for the next run that needs storage of that size.

namespace pelarn {

namespace {

// The record storage of the last display mesh dropped, for the next run that needs new
// storage.
struct subdivision_spare_records {
    std::mutex lock;
    display_elements records;
};

// Never destroyed: a display mesh held by a static object gives its storage on while
// the program exits, after statics made later are gone.
subdivision_spare_records& subdivision_spare()
{
    static subdivision_spare_records& spare = *new subdivision_spare_records;
    return spare;
}

template <class Array>
std::size_t subdivision_capacity_bytes(const Array& array)
{
    return array.capacity() * sizeof(typename Array::value_type);
}

// The record arrays' storage, the side edges' apart (a few, where there are creases).
std::size_t subdivision_record_bytes(const display_elements& records)
{
    return subdivision_capacity_bytes(records.vertices) + subdivision_capacity_bytes(records.edges) +
           subdivision_capacity_bytes(records.faces) + subdivision_capacity_bytes(records.face_uvs);
}

// Spare storage too small for a run that needs new storage goes to `released`: the run
// makes storage of its own, and the spare would only be held beside it.
template <class Array>
void subdivision_take_spare(Array& array, Array& spare, Array& released, std::size_t count)
{
    if (array.capacity() >= count) return;
    if (spare.capacity() < count) {
        released.swap(spare);
        return;
    }
    array.swap(spare);
    // The storage it had is too small to be worth keeping.
    Array().swap(spare);
}

} // namespace

void mesh_subdivision::release_spare()
{
    // Freed after the lock.
    subdivision_spare_records dropped;
    working_arrays dropped_working;
    subdivision_spare_records& spare = subdivision_spare();
    const std::lock_guard<std::mutex> hold(spare.lock);
    std::swap(dropped.records, spare.records);
    std::swap(dropped_working, spare_working());
}

namespace {

// A closed document's display meshes leave nothing behind.
const bool subdivision_spare_released_with_kept_memory =
    (register_kept_memory_releaser(&mesh_subdivision::release_spare), true);

} // namespace

std::size_t mesh_subdivision::working_arrays::bytes() const
{
    std::size_t total = subdivision_capacity_bytes(levels) + subdivision_capacity_bytes(shared);
    for (const level& l : levels) {
        total += subdivision_capacity_bytes(l.positions) + subdivision_capacity_bytes(l.hidden) +
                 subdivision_capacity_bytes(l.ends) + subdivision_capacity_bytes(l.corner_start) +
                 subdivision_capacity_bytes(l.corner_vertex) + subdivision_capacity_bytes(l.corner_edge) +
                 subdivision_capacity_bytes(l.corner_edge_out) +
                 subdivision_capacity_bytes(l.corner_uv) + subdivision_capacity_bytes(l.face_material);
    }
    return total;
}

void mesh_subdivision::swap_working(working_arrays& other)
{
    std::swap(work_, other);
    other.last_quads = 0;
}

mesh_subdivision::working_arrays& mesh_subdivision::spare_working()
{
    // Never destroyed, as the kept records.
    static working_arrays& spare = *new working_arrays;
    return spare;
}

mesh_subdivision::~mesh_subdivision()
{
    join_record_sizers();
    working_arrays mine;
    swap_working(mine);
    if (!counts_.empty()) mine.last_quads = static_cast<std::size_t>(counts_.back().faces);
    const std::size_t bytes = mine.bytes();
    if (bytes == 0) return;
    subdivision_spare_records& spare = subdivision_spare();
    const std::lock_guard<std::mutex> hold(spare.lock);
    const std::size_t records = subdivision_record_bytes(spare.records);
    // What is not kept is freed with `mine`, after the lock.
    if (records + bytes > program_heap_limits.kept_free) return;
    std::swap(mine, spare_working());
}

std::size_t mesh_subdivision::spare_working_bytes()
{
    subdivision_spare_records& spare = subdivision_spare();
    const std::lock_guard<std::mutex> hold(spare.lock);
    return spare_working().bytes();
}

void mesh_subdivision::keep_spare_records(display_elements& records)
{
    display_elements dropped;
    std::swap(dropped, records);
    // The side edges are not kept: a few at most, made again by each run.
    std::vector<int>().swap(dropped.side_edges);
    std::vector<vector>().swap(dropped.side_edge_normals);
    const std::size_t bytes = subdivision_record_bytes(dropped);
    if (bytes == 0 || bytes > program_heap_limits.kept_free) return;
    // The last display mesh dropped is the likeliest to be made again (an undo, a copy, a
    // file opened again); the storage it replaces is freed with the locals, which outlive
    // the lock. The records come first: kept working arrays that no longer fit beside
    // them go too.
    working_arrays dropped_working;
    subdivision_spare_records& spare = subdivision_spare();
    const std::lock_guard<std::mutex> hold(spare.lock);
    std::swap(spare.records, dropped);
    if (bytes + spare_working().bytes() > program_heap_limits.kept_free) std::swap(dropped_working, spare_working());
}

void mesh_subdivision::take_spare_records(display_elements& out, const level_counts& counts, bool with_uvs)
{
    // Freed after the lock.
    display_elements released;
    subdivision_spare_records& spare = subdivision_spare();
    const std::lock_guard<std::mutex> hold(spare.lock);
    display_elements& kept = spare.records;
    subdivision_take_spare(out.vertices, kept.vertices, released.vertices, static_cast<std::size_t>(counts.vertices));
    subdivision_take_spare(out.edges, kept.edges, released.edges, static_cast<std::size_t>(counts.edges));
    subdivision_take_spare(out.faces, kept.faces, released.faces, static_cast<std::size_t>(counts.faces));
    // Corner uvs only where the run makes them: a run without them leaves them kept.
    if (with_uvs)
        subdivision_take_spare(out.face_uvs, kept.face_uvs, released.face_uvs, static_cast<std::size_t>(counts.faces));
}

void mesh_subdivision::take_spare_working(std::size_t most_quads)
{
    subdivision_spare_records& spare = subdivision_spare();
    const std::lock_guard<std::mutex> hold(spare.lock);
    if (spare_working().last_quads / 4 <= most_quads) {
        swap_working(spare_working());
        structured_levels_ = 0;
    }
}

} // namespace pelarn
