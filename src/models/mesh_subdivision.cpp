#include "models/mesh_subdivision.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "models/mesh_normals.h"
#include "models/mesh_subdivision_quads.h"
#include "util/heap_policy.h"
#include "util/huge_page_allocator.h"
#include "util/parallel_parts.h"

namespace pelarn {

namespace {

// An edge with at most one face is an open border (or a loose edge).
constexpr int subdivision_border_face_limit = 1;

// A thread for every this many quads of the last level. A run is a chain of phases,
// and a helper that waits for a core holds up every phase it has a chunk of: on a busy
// machine a 10,000-quad grid's first level (40,000 quads, about two milliseconds on
// one thread) took twice as long on four. So a run is split only where each thread
// has several milliseconds of work; that level runs on one.
constexpr std::size_t subdivision_quads_per_thread = 32768;


// The arrays in the working arrays' shared block start on lines of this many bytes.
constexpr std::size_t subdivision_line = 64;

// New memory is mapped in by pieces of this many bytes.
constexpr std::size_t subdivision_map_piece = std::size_t(2) << 20;

vector subdivision_smoothed_position(const vector& p, int edge_count, const vector& edge_midpoints, int corner_count,
                                     const vector& face_points, int border_edge_count, const vector& border_midpoints)
{
    // A vertex no face uses stays; so does one whose edges were lost (no valid edit
    // leaves a face corner without edges, but a division by zero must not spread).
    if (corner_count == 0 || edge_count == 0) return p;
    const vector r = edge_midpoints / static_cast<float>(edge_count);
    if (corner_count == 1) return (p + r) / 2.0f;
    if (corner_count == 2 && border_edge_count > 0) {
        return (p + border_midpoints / static_cast<float>(border_edge_count)) / 2.0f;
    }
    const vector f = face_points / static_cast<float>(corner_count);
    return (p + r + f) / 3.0f;
}

// Bytes of new memory to map in before the arrays are sized.
struct subdivision_new_memory {
    char* begin;
    char* end;
};

// Reserves room for `count` elements; a new block's unwritten part is noted, to be
// mapped in on all threads before the array is sized. It is mapped in huge pages where
// the system offers them: a page fault per 4 KiB was most of a new display mesh's time,
// and a display mesh at level 4 has hundreds of megabytes of records.
template <class Array>
void subdivision_reserve(Array& array, std::size_t count, std::vector<subdivision_new_memory>& fresh)
{
    if (count <= array.capacity()) return;
    array.reserve(count);
    char* const begin = reinterpret_cast<char*>(array.data() + array.size());
    char* const end = reinterpret_cast<char*>(array.data() + array.capacity());
    advise_huge_pages(begin, static_cast<std::size_t>(end - begin));
    for (char* p = begin; p < end; p += subdivision_map_piece) {
        fresh.push_back({p, std::min(end, p + subdivision_map_piece)});
    }
}

// Maps in the whole pages of a piece of new memory, as writing it would, but without
// a page fault per page. Where the system cannot, the first write does it.
void subdivision_map_in(const subdivision_new_memory& piece)
{
    map_in_for_filling(piece.begin, static_cast<std::size_t>(piece.end - piece.begin));
}


} // namespace


void mesh_subdivision::first_chunks::reset_size(std::size_t count)
{
    // Atomics need no clearing here: every run clears the slots it uses first.
    if (count > size_) {
        slots_.reset(new std::atomic<int>[count]);
        size_ = count;
    }
}

void mesh_subdivision::first_chunks::clear(std::size_t begin, std::size_t end, int none)
{
    for (std::size_t i = begin; i < end; ++i) slots_[i].store(none, std::memory_order_relaxed);
}

std::atomic<int> mesh_subdivision::thread_limit_{0};

void mesh_subdivision::set_thread_limit(int threads) { thread_limit_.store(std::max(0, threads)); }

int mesh_subdivision::threads_for(std::size_t last_level_quads)
{
    const int threads = parallel_part_count(last_level_quads, subdivision_quads_per_thread);
    const int limit = thread_limit_.load(std::memory_order_relaxed);
    return limit > 0 ? std::min(threads, limit) : threads;
}

void mesh_subdivision::join_record_sizers()
{
    join_vertex_sizer();
    for (std::thread& t : record_sizers_) t.join();
    record_sizers_.clear();
}

void mesh_subdivision::join_vertex_sizer()
{
    if (vertex_sizer_.joinable()) vertex_sizer_.join();
}

void mesh_subdivision::set_direct_points_above(std::size_t record_bytes) { direct_points_above_ = record_bytes; }

void mesh_subdivision::set_parallelism(int threads, std::size_t quads_per_chunk)
{
    threads_ = std::max(0, threads);
    quads_per_chunk_ = std::max<std::size_t>(1, quads_per_chunk);
}

void mesh_subdivision::subdivide_into(const std::vector<vertex>& vertices, const std::vector<edge>& edges,
                                      const std::vector<face>& faces, display_elements& out, int passes,
                                      const float* crease_angle_degrees)
{
    if (passes >= 1) {
        run(vertices, edges, faces, out, passes, crease_angle_degrees);
        return;
    }
    // The input's records as a display mesh holds them: back vertices shown, and with a
    // crease angle the normals derived on a copy.
    std::vector<vertex> shown = vertices;
    for (vertex& v : shown) {
        if (v.visibility == visibility::back) v.visibility = visibility::shown;
    }
    if (!crease_angle_degrees) {
        make_display_elements(shown, edges, faces, out);
        return;
    }
    std::vector<edge> derived_edges = edges;
    std::vector<face> derived_faces = faces;
    calc_normals(shown, derived_edges, derived_faces, *crease_angle_degrees);
    make_display_elements(shown, derived_edges, derived_faces, out);
}

int mesh_subdivision::chunks_for(std::size_t quads) const
{
    // On one thread, one chunk a level: no element is reached late then.
    if (run_threads_ == 1) return 1;
    return static_cast<int>(std::max<std::size_t>(1, quads / quads_per_chunk_));
}

void mesh_subdivision::run(const std::vector<vertex>& vertices, const std::vector<edge>& edges,
                           const std::vector<face>& faces, display_elements& out, int passes,
                           const float* crease_angle_degrees)
{
    if (work_.levels.empty()) {
        // A new object's first run: into the working arrays of the last one dropped, if
        // any and not far too large (their contents count for nothing: no level is known
        // to be structured). A face gives at most four quads a pass.
        const std::size_t most_quads =
            passes < 16 ? faces.size() << (2 * passes) : std::numeric_limits<std::size_t>::max();
        take_spare_working(most_quads);
    }
    if (work_.levels.size() > static_cast<std::size_t>(passes) + 1) {
        structured_levels_ = std::min(structured_levels_, passes);
    }
    work_.levels.resize(passes + 1);
    // The output's storage is refilled in place: every record is written whole below,
    // old ones copied from the input first.
    if (!read_level(vertices, edges, faces)) structured_levels_ = 0;
    old_vertices_ = &vertices;
    old_edges_ = &edges;

    std::vector<level_counts>& counts = counts_;
    counts.resize(passes + 1);
    const level& first = work_.levels[0];
    counts[0] = {first.vertex_count(), first.edge_count(), first.face_count(), first.corner_count()};
    for (int l = 1; l <= passes; ++l) {
        const level_counts& c = counts[l - 1];
        counts[l] = {c.vertices + c.edges + c.faces, 2 * c.edges + c.corners, c.corners, 4 * c.corners};
    }

    const std::size_t last_quads = static_cast<std::size_t>(counts[passes].faces);
    int threads = 1;
    if (threads_ > 0) {
        const int limit = thread_limit_.load(std::memory_order_relaxed);
        threads = limit > 0 ? std::min(threads_, limit) : threads_;
    } else {
        // What the work is worth, on the processors other work leaves free just now; the
        // load is read only when the work is worth more than one thread, since small
        // meshes are rebuilt at every step of a drag.
        threads = threads_for(last_quads);
        if (threads > 1) threads = std::min(threads, idle_hardware_threads());
    }
    run_threads_ = threads;

    const bool with_normals = crease_angle_degrees != nullptr;
    // Without normals nothing reads the last level's points but the records: a run whose
    // records are too large for the heap to keep (hundreds of megabytes, new from the
    // system) writes them there at once, so that an array of them (tens of megabytes)
    // is not held beside the records. A smaller run keeps the compact array, which is
    // quicker to fill. (The normals read the points at random, four a quad, and from
    // records several times as large as the points that costs more than the copy saves.)
    const level_counts& made = counts[passes];
    const std::size_t record_bytes = sizeof(vertex) * static_cast<std::size_t>(made.vertices) +
                                     sizeof(display_edge) * static_cast<std::size_t>(made.edges) +
                                     sizeof(display_face) * static_cast<std::size_t>(made.faces);
    points_in_records_ = !with_normals && record_bytes > direct_points_above_;
    out_vertices_ = &out.vertices;
    std::vector<phase> phases;
    size_arrays(out, counts, with_normals, phases);
    for (int l = 0; l + 1 < passes; ++l) add_level_phases(l, false, phases);
    if (points_in_records_) {
        phases.push_back({1, [this](int) { join_vertex_sizer(); }});
        add_vertex_phase(out.vertices, passes, phases);
    }
    add_level_phases(passes - 1, true, phases);
    if (with_normals) add_normal_phases(passes, *crease_angle_degrees, phases);
    phases.push_back({1, [this](int) { join_record_sizers(); }});
    add_write_phase(out, passes, with_normals, phases);

    std::vector<std::size_t> chunk_counts;
    chunk_counts.reserve(phases.size());
    for (const phase& p : phases) chunk_counts.push_back(p.chunks);
    try {
        run_phases_in_chunks(threads, chunk_counts,
                             [&phases](std::size_t p, std::size_t chunk) { phases[p].work(static_cast<int>(chunk)); });
    } catch (...) {
        join_record_sizers();
        throw;
    }
    structured_levels_ = std::max(structured_levels_, passes - 1);
}

bool mesh_subdivision::read_level(const std::vector<vertex>& vertices, const std::vector<edge>& edges,
                                  const std::vector<face>& faces)
{
    level& l = work_.levels[0];
    l.positions.resize(vertices.size());
    l.hidden.resize(vertices.size());
    for (std::size_t i = 0; i < vertices.size(); ++i) {
        l.positions[i] = vertices[i].pos;
        l.hidden[i] = vertices[i].visibility == visibility::hidden;
    }
    // The structure is compared as it is copied: an edit that only moves points keeps
    // every level's.
    bool same = l.ends.size() == edges.size() && l.corner_start.size() == faces.size() + 1;
    l.ends.resize(edges.size());
    for (std::size_t j = 0; j < edges.size(); ++j) {
        same = same && l.ends[j] == edges[j].vertex_indices;
        l.ends[j] = edges[j].vertex_indices;
    }
    l.corner_start.resize(faces.size() + 1);
    l.face_material.resize(faces.size());
    int corners = 0;
    for (std::size_t f = 0; f < faces.size(); ++f) {
        same = same && l.corner_start[f] == corners;
        l.corner_start[f] = corners;
        corners += faces[f].angle_count;
        l.face_material[f] = faces[f].material;
    }
    same = same && l.corner_start[faces.size()] == corners;
    l.corner_start[faces.size()] = corners;
    l.corner_vertex.resize(corners);
    l.corner_edge.resize(corners);
    l.corner_edge_out.resize(corners);
    l.corner_uv.resize(corners);
    bool blank_uvs = true;
    for (std::size_t f = 0; f < faces.size(); ++f) {
        const face& fc = faces[f];
        const int s = l.corner_start[f];
        for (int k = 0; k < fc.angle_count; ++k) {
            same = same && l.corner_vertex[s + k] == fc.vertex_indices[k] && l.corner_edge[s + k] == fc.edge_indices[k];
            l.corner_vertex[s + k] = fc.vertex_indices[k];
            l.corner_edge[s + k] = fc.edge_indices[k];
            l.corner_edge_out[s + k] = l.ends[fc.edge_indices[k]][0] == fc.vertex_indices[k];
            const uv_point p = fc.uv_point_at(k);
            l.corner_uv[s + k] = p;
            blank_uvs = blank_uvs && subdivision_blank_uv(p);
        }
    }
    blank_uvs_ = blank_uvs;
    return same;
}

void mesh_subdivision::size_arrays(display_elements& out, const std::vector<level_counts>& counts, bool with_normals,
                                   std::vector<phase>& phases)
{
    const int passes = static_cast<int>(counts.size()) - 1;
    const level_counts& last = counts[passes];
    int most_vertices = 0;
    int most_edges = 0;
    int most_chunks = 1;
    for (int l = 0; l < passes; ++l) {
        most_vertices = std::max(most_vertices, counts[l].vertices);
        most_edges = std::max(most_edges, counts[l].edges);
        most_chunks = std::max(most_chunks, chunks_for(static_cast<std::size_t>(counts[l].corners)));
    }

    // Kept records too small for this run are given back first, so that the working
    // arrays can take their memory.
    take_spare_records(out, last, !blank_uvs_);
    std::vector<vertex>& vertices = out.vertices;
    append_points_ = points_in_records_ && run_threads_ == 1 && vertices.size() != static_cast<std::size_t>(last.vertices);
    // The last level's own arrays: all its points, or none when they go into the
    // records, but where those are appended: then the face points wait here until
    // the edge points before them are in.
    const std::size_t last_points = !points_in_records_ ? static_cast<std::size_t>(last.vertices)
                                    : append_points_    ? static_cast<std::size_t>(counts[passes - 1].faces)
                                                        : 0;
    if (work_.levels[passes].positions.capacity() > last_points) {
        uninitialized_vector<vector>().swap(work_.levels[passes].positions);
        uninitialized_vector<std::uint8_t>().swap(work_.levels[passes].hidden);
    }
    // Reserving allocates without writing; the first phase maps the new pieces in.
    std::vector<subdivision_new_memory> fresh;
    for (int l = 1; l <= passes; ++l) {
        level& to = work_.levels[l];
        const level_counts& c = counts[l];
        const std::size_t points = l == passes ? last_points : static_cast<std::size_t>(c.vertices);
        subdivision_reserve(to.positions, points, fresh);
        subdivision_reserve(to.hidden, points, fresh);
        if (l == passes) continue;
        subdivision_reserve(to.ends, c.edges, fresh);
        subdivision_reserve(to.corner_start, c.faces + std::size_t(1), fresh);
        subdivision_reserve(to.corner_vertex, c.corners, fresh);
        subdivision_reserve(to.corner_edge, c.corners, fresh);
        subdivision_reserve(to.corner_edge_out, c.corners, fresh);
        if (!blank_uvs_) subdivision_reserve(to.corner_uv, c.corners, fresh);
        subdivision_reserve(to.face_material, c.faces, fresh);
    }
    // The sums, and after them the normals' arrays, from the front of the shared block
    // (each array on a cache line of its own).
    std::size_t sums_end = 0;
    std::size_t normals_end = 0;
    const auto place = [](std::size_t& end, std::size_t count, std::size_t size) {
        const std::size_t begin = (end + subdivision_line - 1) / subdivision_line * subdivision_line;
        end = begin + count * size;
        return begin;
    };
    const std::size_t vertex_sums = static_cast<std::size_t>(most_vertices);
    const std::size_t sum_at[] = {place(sums_end, vertex_sums, sizeof(point_sum)),
                                  place(sums_end, vertex_sums, sizeof(point_sum)),
                                  place(sums_end, vertex_sums, sizeof(point_sum)),
                                  place(sums_end, static_cast<std::size_t>(most_edges), sizeof(point_sum))};
    std::size_t normal_at[6] = {};
    if (with_normals) {
        const auto v = static_cast<std::size_t>(last.vertices);
        const auto e = static_cast<std::size_t>(last.edges);
        normal_at[0] = place(normals_end, static_cast<std::size_t>(last.faces), sizeof(vector));
        normal_at[1] = place(normals_end, v, sizeof(vector));
        normal_at[2] = place(normals_end, e, sizeof(vector));
        normal_at[3] = place(normals_end, e, 1);
        normal_at[4] = place(normals_end, e, 1);
        normal_at[5] = place(normals_end, v, 1);
    }
    // The face records are written by the last phase only, after every sum is read for
    // the last time: until then their storage holds the sums, where it is large enough.
    // (What they held counts for nothing: emptied first, new storage copies none of it.)
    out.edges.clear();
    out.faces.clear();
    subdivision_reserve(out.edges, last.edges, fresh);
    subdivision_reserve(out.faces, last.faces, fresh);
    const bool sums_in_faces = sums_end <= out.faces.capacity() * sizeof(display_face);
    const std::size_t shared_end = sums_in_faces ? normals_end : std::max(sums_end, normals_end);
    const std::size_t shared_units = (shared_end + sizeof(shared_unit) - 1) / sizeof(shared_unit);
    // What the block held counts for nothing: a block too small is dropped, not copied.
    if (shared_units > work_.shared.capacity()) work_.shared.clear();
    subdivision_reserve(work_.shared, shared_units, fresh);
    subdivision_reserve(vertices, last.vertices, fresh);
    const bool with_uvs = !blank_uvs_;
    if (with_uvs) {
        // Refilled in place only when of the run's size; else appended or sized anew.
        if (out.face_uvs.size() != static_cast<std::size_t>(last.faces)) out.face_uvs.clear();
        subdivision_reserve(out.face_uvs, last.faces, fresh);
    } else
        std::vector<std::array<uv, 4>>().swap(out.face_uvs);
    out.side_edges.clear();
    out.side_edge_normals.clear();
    vertex_first_.reset_size(most_vertices);
    edge_first_.reset_size(most_edges);
    vertex_first_by_edges_.reset_size(most_vertices);
    const std::size_t lists = static_cast<std::size_t>(most_chunks) * subdivision_late_buckets;
    for (auto* late : {&late_face_vertex_, &late_face_edge_, &late_edge_vertex_, &late_normal_vertex_}) {
        if (late->size() < lists) late->resize(lists);
    }
    if (late_normal_edge_.size() < lists) late_normal_edge_.resize(lists);
    // More lists for the creases that the late sums find, one per bucket.
    const std::size_t crease_lists = static_cast<std::size_t>(most_chunks) + subdivision_late_buckets;
    if (crease_ends_.size() < crease_lists) crease_ends_.resize(crease_lists);

    // Even on one thread: mapping a block in at once is cheaper than a fault per page.
    if (!fresh.empty()) {
        phases.push_back({fresh.size(), [fresh](int chunk) { subdivision_map_in(fresh[chunk]); }});
    }
    // The working arrays are sized here: sizing them writes nothing (their allocator
    // leaves new elements as they are, and every phase writes what it reads later).
    const auto size_working = [](auto& array, std::size_t count) { array.resize(count); };
    for (int l = 1; l <= passes; ++l) {
        level& to = work_.levels[l];
        const level_counts& c = counts[l];
        const std::size_t points = l == passes ? last_points : static_cast<std::size_t>(c.vertices);
        size_working(to.positions, points);
        size_working(to.hidden, points);
        if (l == passes) continue;
        size_working(to.ends, c.edges);
        size_working(to.corner_start, c.faces + std::size_t(1));
        size_working(to.corner_vertex, c.corners);
        size_working(to.corner_edge, c.corners);
        size_working(to.corner_edge_out, c.corners);
        size_working(to.corner_uv, blank_uvs_ ? 0 : c.corners);
        size_working(to.face_material, c.faces);
    }
    size_working(work_.shared, shared_units);
    // The edge and face records are sized without writing them either.
    size_working(out.edges, static_cast<std::size_t>(last.edges));
    size_working(out.faces, static_cast<std::size_t>(last.faces));
    char* const shared = reinterpret_cast<char*>(work_.shared.data());
    char* const sums = sums_in_faces ? reinterpret_cast<char*>(out.faces.data()) : shared;
    const auto at = [](char* block, auto& array, std::size_t offset) {
        array.items = reinterpret_cast<decltype(array.items)>(block + offset);
    };
    at(sums, work_.vertex_face_totals, sum_at[0]);
    at(sums, work_.vertex_edge_totals, sum_at[1]);
    at(sums, work_.vertex_border_totals, sum_at[2]);
    at(sums, work_.edge_face_totals, sum_at[3]);
    at(shared, work_.face_normals, normal_at[0]);
    at(shared, work_.vertex_normals, normal_at[1]);
    at(shared, work_.edge_normals, normal_at[2]);
    at(shared, work_.edge_faces_seen, normal_at[3]);
    at(shared, work_.edge_crease, normal_at[4]);
    at(shared, work_.vertex_on_crease, normal_at[5]);
    // Sizing the vertex records or the corner uvs writes every new element. Every one is
    // written whole later: on one thread, those that are not there yet are appended in
    // order instead, which writes each once; on more, the arrays are sized on threads of
    // their own while the levels are worked out, and only the last phase writes them.
    if (run_threads_ == 1) return;
    // Where the last level writes its points into the vertex records, those are sized
    // by a thread of their own, joined before that level.
    std::vector<std::function<void()>> sizings;
    const auto size_to = [&sizings](auto& array, std::size_t count) {
        if (array.size() != count) sizings.push_back([&array, count] { array.resize(count); });
    };
    std::function<void()> vertex_sizing;
    if (points_in_records_ && vertices.size() != static_cast<std::size_t>(last.vertices)) {
        const auto count = static_cast<std::size_t>(last.vertices);
        vertex_sizing = [&vertices, count] { vertices.resize(count); };
    } else {
        size_to(vertices, last.vertices);
    }
    if (with_uvs) size_to(out.face_uvs, last.faces);
    if (sizings.empty() && !vertex_sizing) return;
    phases.push_back({1, [this, sizings, vertex_sizing](int) {
                          if (vertex_sizing) vertex_sizer_ = std::thread(vertex_sizing);
                          for (const auto& sizing : sizings) record_sizers_.emplace_back(sizing);
                      }});
}

void mesh_subdivision::add_level_phases(int l, bool last, std::vector<phase>& phases)
{
    // The arrays of the levels are sized by the run's first phases: take their counts.
    const level& from = work_.levels[l];
    level& to = work_.levels[l + 1];
    const int nv = counts_[l].vertices;
    const int ne = counts_[l].edges;
    const int nf = counts_[l].faces;
    const int parts = chunks_for(static_cast<std::size_t>(counts_[l].corners));
    const bool structure = !last && l + 1 > structured_levels_;
    // The last pass may write its points into the vertex records (see run): in place,
    // each new vertex's record whole, or appended in order, the face points held in the
    // level's arrays until the edge points before them are in.
    const bool into_records = last && points_in_records_;
    const bool append = into_records && append_points_;

    // Clear the sums and the first chunks.
    phases.push_back({static_cast<std::size_t>(parts), [this, nv, ne, parts](int c) {
                          const subdivision_range vr = subdivision_part(nv, parts, c);
                          const subdivision_range er = subdivision_part(ne, parts, c);
                          for (auto* sums : {&work_.vertex_face_totals, &work_.vertex_edge_totals, &work_.vertex_border_totals})
                              std::fill(sums->begin() + vr.begin, sums->begin() + vr.end, point_sum{});
                          std::fill(work_.edge_face_totals.begin() + er.begin, work_.edge_face_totals.begin() + er.end, point_sum{});
                          if (parts > 1) {
                              vertex_first_.clear(vr.begin, vr.end, parts);
                              vertex_first_by_edges_.clear(vr.begin, vr.end, parts);
                              edge_first_.clear(er.begin, er.end, parts);
                          }
                          for (int b = 0; b < subdivision_late_buckets; ++b) {
                              late_face_vertex_[c * subdivision_late_buckets + b].clear();
                              late_face_edge_[c * subdivision_late_buckets + b].clear();
                              late_edge_vertex_[c * subdivision_late_buckets + b].clear();
                          }
                      }});

    // Face points (hidden corners hide what they touch); which chunk reaches each
    // vertex and edge first, by faces and by edges; the structure and attributes of
    // the next level, which do not depend on the points.
    phases.push_back({static_cast<std::size_t>(parts), [this, &from, &to, nv, ne, nf, parts, last, structure,
                                                        into_records, append](int c) {
                          const subdivision_range fr = subdivision_part(nf, parts, c);
                          const subdivision_range er = subdivision_part(ne, parts, c);
                          vertex* const records = out_vertices_->data();
                          const vector* points = from.positions.data();
                          const std::uint8_t* hidden = from.hidden.data();
                          for (int f = fr.begin; f < fr.end; ++f) {
                              const int s = from.corner_start[f];
                              const int n = from.corner_start[f + 1] - s;
                              const int* corners = from.corner_vertex.data() + s;
                              const int* corner_edges = from.corner_edge.data() + s;
                              vector centre;
                              bool face_hidden = false;
                              for (int k = 0; k < n; ++k) {
                                  centre += points[corners[k]];
                                  face_hidden = face_hidden || hidden[corners[k]];
                                  if (parts > 1) {
                                      vertex_first_.claim(corners[k], c);
                                      edge_first_.claim(corner_edges[k], c);
                                  }
                              }
                              centre = centre / static_cast<float>(n);
                              if (!into_records) {
                                  to.positions[nv + ne + f] = centre;
                                  to.hidden[nv + ne + f] = face_hidden;
                              } else if (append) {
                                  to.positions[f] = centre;
                                  to.hidden[f] = face_hidden;
                              } else {
                                  vertex& v = records[nv + ne + f];
                                  v = vertex(centre);
                                  v.visibility = face_hidden ? visibility::hidden : visibility::shown;
                              }
                              // One chunk owns every sum: they are taken in this same walk,
                              // while the face's corners are still in cache.
                              if (parts == 1) {
                                  for (int k = 0; k < n; ++k) {
                                      point_sum& es = work_.edge_face_totals[corner_edges[k]];
                                      ++es.count;
                                      es.sum += centre;
                                      point_sum& vs = work_.vertex_face_totals[corners[k]];
                                      ++vs.count;
                                      vs.sum += centre;
                                  }
                              }
                          }
                          for (int e = er.begin; parts > 1 && e < er.end; ++e) {
                              vertex_first_by_edges_.claim(from.ends[e][0], c);
                              vertex_first_by_edges_.claim(from.ends[e][1], c);
                          }
                          if (structure) refine_structure(from, to, fr.begin, fr.end, er.begin, er.end);
                          if (!last) refine_attributes(from, to, fr.begin, fr.end, !blank_uvs_);
                      }});

    // The face points' sums at vertices and edges, in face order within the chunk (on
    // one chunk the walk above took them all, and no chunk reached anything late).
    // A face point written before, where it lies (more than one chunk: never appended).
    const auto face_point = [this, &to, nv, ne, into_records](int f) -> const vector& {
        return into_records ? (*out_vertices_)[nv + ne + f].pos : to.positions[nv + ne + f];
    };
    if (parts > 1) phases.push_back({static_cast<std::size_t>(parts), [this, &from, nv, ne, nf, parts, face_point](int c) {
                          const subdivision_range fr = subdivision_part(nf, parts, c);
                          auto* late_vertex = late_face_vertex_.data() + c * subdivision_late_buckets;
                          auto* late_edge = late_face_edge_.data() + c * subdivision_late_buckets;
                          for (int f = fr.begin; f < fr.end; ++f) {
                              const vector& centre = face_point(f);
                              for (int k = from.corner_start[f]; k < from.corner_start[f + 1]; ++k) {
                                  const int j = from.corner_edge[k];
                                  if (edge_first_.owner(j) == c) {
                                      point_sum& es = work_.edge_face_totals[j];
                                      ++es.count;
                                      es.sum += centre;
                                  } else {
                                      late_edge[subdivision_bucket(j, ne)].push_back({j, f});
                                  }
                                  const int v = from.corner_vertex[k];
                                  if (vertex_first_.owner(v) == c) {
                                      point_sum& vs = work_.vertex_face_totals[v];
                                      ++vs.count;
                                      vs.sum += centre;
                                  } else {
                                      late_vertex[subdivision_bucket(v, nv)].push_back({v, f});
                                  }
                              }
                          }
                      }});

    // The later chunks' face sums, a bucket of vertices or of edges per chunk.
    if (parts > 1) phases.push_back({2 * subdivision_late_buckets, [this, parts, face_point](int c) {
                          if (c < subdivision_late_buckets) {
                              for (int p = 0; p < parts; ++p) {
                                  for (const late_sum& s : late_face_vertex_[p * subdivision_late_buckets + c]) {
                                      point_sum& vs = work_.vertex_face_totals[s.element];
                                      ++vs.count;
                                      vs.sum += face_point(s.source);
                                  }
                              }
                          } else {
                              for (int p = 0; p < parts; ++p) {
                                  for (const late_sum& s :
                                       late_face_edge_[p * subdivision_late_buckets + c - subdivision_late_buckets]) {
                                      point_sum& es = work_.edge_face_totals[s.element];
                                      ++es.count;
                                      es.sum += face_point(s.source);
                                  }
                              }
                          }
                      }});

    // Edge points, and the edges' sums at vertices in edge order.
    const auto add_edge_at_vertex = [this](int v, const vector& midpoint, bool border) {
        point_sum& es = work_.vertex_edge_totals[v];
        ++es.count;
        es.sum += midpoint;
        if (border) {
            point_sum& bs = work_.vertex_border_totals[v];
            ++bs.count;
            bs.sum += midpoint;
        }
    };
    phases.push_back({static_cast<std::size_t>(parts), [this, &from, &to, nv, ne, nf, parts, add_edge_at_vertex,
                                                        into_records, append](int c) {
                          const subdivision_range er = subdivision_part(ne, parts, c);
                          std::vector<vertex>& vertices = *out_vertices_;
                          vertex* const records = vertices.data();
                          const vector* points = from.positions.data();
                          auto* late = late_edge_vertex_.data() + c * subdivision_late_buckets;
                          for (int e = er.begin; e < er.end; ++e) {
                              const auto& ends = from.ends[e];
                              const vector midpoint = (points[ends[0]] + points[ends[1]]) / 2.0f;
                              const point_sum& es = work_.edge_face_totals[e];
                              const bool border = es.count <= subdivision_border_face_limit;
                              const vector point =
                                  border ? midpoint : (es.sum + 2.0f * midpoint) / static_cast<float>(es.count + 2);
                              const bool hidden = from.hidden[ends[0]] || from.hidden[ends[1]];
                              if (!into_records) {
                                  to.positions[nv + e] = point;
                                  to.hidden[nv + e] = hidden;
                              } else {
                                  vertex& v = append ? vertices.emplace_back(point) : (records[nv + e] = vertex(point));
                                  v.visibility = hidden ? visibility::hidden : visibility::shown;
                              }
                              for (int v : ends) {
                                  if (parts == 1 || vertex_first_by_edges_.owner(v) == c)
                                      add_edge_at_vertex(v, midpoint, border);
                                  else
                                      late[subdivision_bucket(v, nv)].push_back({v, e});
                              }
                          }
                          // The face points follow the edge points.
                          for (int f = 0; append && f < nf; ++f) {
                              vertices.emplace_back(to.positions[f]).visibility =
                                  to.hidden[f] ? visibility::hidden : visibility::shown;
                          }
                      }});
    if (parts > 1) phases.push_back({subdivision_late_buckets, [this, &from, parts, add_edge_at_vertex](int c) {
                          const vector* points = from.positions.data();
                          for (int p = 0; p < parts; ++p) {
                              for (const late_sum& s : late_edge_vertex_[p * subdivision_late_buckets + c]) {
                                  const auto& ends = from.ends[s.source];
                                  const vector midpoint = (points[ends[0]] + points[ends[1]]) / 2.0f;
                                  const bool border =
                                      work_.edge_face_totals[s.source].count <= subdivision_border_face_limit;
                                  add_edge_at_vertex(s.element, midpoint, border);
                              }
                          }
                      }});

    // The old vertices move.
    phases.push_back({static_cast<std::size_t>(parts), [this, &from, &to, nv, parts, into_records](int c) {
                          const subdivision_range vr = subdivision_part(nv, parts, c);
                          vertex* const records = out_vertices_->data();
                          for (int i = vr.begin; i < vr.end; ++i) {
                              const point_sum& edges_at = work_.vertex_edge_totals[i];
                              const point_sum& faces_at = work_.vertex_face_totals[i];
                              const point_sum& borders_at = work_.vertex_border_totals[i];
                              const vector point = subdivision_smoothed_position(
                                  from.positions[i], edges_at.count, edges_at.sum, faces_at.count, faces_at.sum,
                                  borders_at.count, borders_at.sum);
                              if (into_records) {
                                  records[i].pos = point;
                              } else {
                                  to.positions[i] = point;
                                  to.hidden[i] = from.hidden[i];
                              }
                          }
                      }});
}

void mesh_subdivision::refine_structure(const level& from, level& to, int f_begin, int f_end, int e_begin, int e_end)
{
    for_each_subdivision_edge(from, e_begin, e_end, f_begin, f_end,
                              [&to](int j, int a, int b) { to.ends[j] = {{a, b}}; });
    const int quads = from.corner_count();
    const int q_begin = from.corner_start[f_begin];
    const int q_end = from.corner_start[f_end];
    for (int q = q_begin; q < q_end; ++q) to.corner_start[q] = 4 * q;
    // The end of the list, by the one chunk that holds the last faces (chunks past them
    // hold none).
    if (f_end == from.face_count() && (f_begin < f_end || f_end == 0)) to.corner_start[quads] = 4 * quads;
    const int nv = from.vertex_count();
    for_each_subdivision_quad(from, f_begin, f_end, [&](int, int s, int, int i, const subdivision_quad& quad)
                                                        __attribute__((always_inline)) {
        const int q = s + i;
        // Element by element, each index named: a copy of the quad's arrays (or a loop over
        // them) kept the quad on the stack, written in narrow stores and read back in one
        // wide load, which stalls on every quad.
        const auto& qv = quad.vertex_indices;
        const auto& qe = quad.edge_indices;
        int* const corners = to.corner_vertex.data() + 4 * q;
        int* const corner_edges = to.corner_edge.data() + 4 * q;
        corners[0] = qv[0];
        corners[1] = qv[1];
        corners[2] = qv[2];
        corners[3] = qv[3];
        corner_edges[0] = qe[0];
        corner_edges[1] = qe[1];
        corner_edges[2] = qe[2];
        corner_edges[3] = qe[3];
        // Which way the quad's edges run. Corner 0's is the half of its old edge that
        // touches the corner, whose first end is that end of the old edge (the corner
        // itself, unless the face's edge misses its corner). The spoke at corner 1 starts
        // there; the spoke at corner 2 starts at corner 3; the half at corner 3 starts
        // at an old vertex, never at an edge point.
        const int v = quad.vertex_indices[0];
        const auto& old_ends = from.ends[quad.vertex_indices[1] - nv];
        std::uint8_t* out = to.corner_edge_out.data() + 4 * q;
        out[0] = old_ends[0] == v || old_ends[1] == v;
        out[1] = 1;
        out[2] = 0;
        out[3] = 0;
    });
}

void mesh_subdivision::refine_attributes(const level& from, level& to, int f_begin, int f_end, bool with_uvs)
{
    if (!with_uvs) {
        for (int f = f_begin; f < f_end; ++f) {
            std::fill(to.face_material.begin() + from.corner_start[f], to.face_material.begin() + from.corner_start[f + 1],
                      from.face_material[f]);
        }
        return;
    }
    for (int f = f_begin; f < f_end; ++f) {
        const int s = from.corner_start[f];
        const int n = from.corner_start[f + 1] - s;
        const uv centre = subdivision_centre_uv(from, s, n);
        for (int i = 0; i < n; ++i) {
            put_subdivision_quad_uvs(from, s, n, i, centre, to.corner_uv.data() + 4 * (s + i));
            to.face_material[s + i] = from.face_material[f];
        }
    }
}

} // namespace pelarn
