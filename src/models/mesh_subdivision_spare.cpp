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
    std::vector<vertex> vertices;
    std::vector<edge> edges;
    std::vector<face> faces;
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

// Spare storage too small for a run that needs new storage goes to `released`: the run
// makes storage of its own, and the spare would only be held beside it.
template <class T>
void subdivision_take_spare(std::vector<T>& array, std::vector<T>& spare, std::vector<T>& released,
                            std::size_t count)
{
    if (array.capacity() >= count) return;
    if (spare.capacity() < count) {
        released.swap(spare);
        return;
    }
    array.swap(spare);
    // The storage it had is too small to be worth keeping.
    std::vector<T>().swap(spare);
}

} // namespace

void mesh_subdivision::release_spare()
{
    // Freed after the lock.
    subdivision_spare_records dropped;
    working_arrays dropped_working;
    subdivision_spare_records& spare = subdivision_spare();
    const std::lock_guard<std::mutex> hold(spare.lock);
    dropped.vertices.swap(spare.vertices);
    dropped.edges.swap(spare.edges);
    dropped.faces.swap(spare.faces);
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
    const std::size_t records = subdivision_capacity_bytes(spare.vertices) + subdivision_capacity_bytes(spare.edges) +
                                subdivision_capacity_bytes(spare.faces);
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

void mesh_subdivision::keep_spare_records(std::vector<vertex>& vertices, std::vector<edge>& edges,
                                          std::vector<face>& faces)
{
    std::vector<vertex> dropped_vertices;
    std::vector<edge> dropped_edges;
    std::vector<face> dropped_faces;
    dropped_vertices.swap(vertices);
    dropped_edges.swap(edges);
    dropped_faces.swap(faces);
    const std::size_t bytes = subdivision_capacity_bytes(dropped_vertices) + subdivision_capacity_bytes(dropped_edges) +
                              subdivision_capacity_bytes(dropped_faces);
    if (bytes == 0 || bytes > program_heap_limits.kept_free) return;
    // The last display mesh dropped is the likeliest to be made again (an undo, a copy, a
    // file opened again); the storage it replaces is freed with the locals, which outlive
    // the lock. The records come first: kept working arrays that no longer fit beside
    // them go too.
    working_arrays dropped_working;
    subdivision_spare_records& spare = subdivision_spare();
    const std::lock_guard<std::mutex> hold(spare.lock);
    spare.vertices.swap(dropped_vertices);
    spare.edges.swap(dropped_edges);
    spare.faces.swap(dropped_faces);
    if (bytes + spare_working().bytes() > program_heap_limits.kept_free) std::swap(dropped_working, spare_working());
}

void mesh_subdivision::take_spare_records(std::vector<vertex>& vertices, std::vector<edge>& edges,
                                          std::vector<face>& faces, const level_counts& counts)
{
    // Freed after the lock.
    std::vector<vertex> released_vertices;
    std::vector<edge> released_edges;
    std::vector<face> released_faces;
    subdivision_spare_records& spare = subdivision_spare();
    const std::lock_guard<std::mutex> hold(spare.lock);
    subdivision_take_spare(vertices, spare.vertices, released_vertices, static_cast<std::size_t>(counts.vertices));
    subdivision_take_spare(edges, spare.edges, released_edges, static_cast<std::size_t>(counts.edges));
    subdivision_take_spare(faces, spare.faces, released_faces, static_cast<std::size_t>(counts.faces));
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
