// The subdivision aid of the display mesh: passes of a Catmull-Clark-like scheme.
//
// Every face becomes one quad per corner, joining the corner, the midpoints of its two
// edges and the face centre. Face points are the face centres; an edge point blends
// the midpoint with the face points of the edge's faces (a border edge stays at its
// midpoint); an old vertex moves by a rule of its own that keeps open borders in place
// along the border and uses (P + R + F) / 3 at every valence elsewhere. Every edge is
// smoothed alike: there is no crease rule. Indices: old vertices keep theirs, edge
// point of edge e is nv + e, face point of face f is nv + ne + f; edge e keeps its
// first half, edge ne + e is its second half, the spokes from edge points to face
// points follow from 2 ne in face and corner order; the quads of a face follow each
// other in corner order, faces in face order. A hidden corner hides the new points
// that touch it. Old vertices and edges keep their records (an old vertex only moves);
// new ones are fresh records, a new vertex starting (orgpos) where it was made.
//
// Layout: several passes run on compact arrays per level (positions, the corners'
// vertices, edges and uvs, the edges' ends) and only the last level is written out as
// display records (display_mesh_records.h), each record once. A display face record is
// 56 bytes while a pass needs a few ints and floats per element, so making every level
// of records would move several times the memory the points need. The level arrays
// stay in the object and keep their storage from one rebuild to the next (a dropped
// object leaves them to the next new one); so does the structure of every level
// (corners and edge ends), made again only when the faces or edges change.
// Every sum is taken in the order a pass over the records takes it, so every position
// is the same bit for bit as after that many single passes; with normals, the records
// are the same as after calc_normals.
//
// Threads: a run is cut into phases, each phase into chunks (stretches of faces, with
// the matching stretches of vertices and edges), and the threads take the chunks of a
// phase as they come free. A run uses a thread per 32,768 quads of its last level, up
// to one per processor the process may use and other work leaves free at its start;
// on one thread each level is one chunk. A sum at a vertex or edge that several
// chunks reach is taken by the first chunk that reaches it; the later chunks note
// their parts, which are added afterwards in chunk order, so every
// sum keeps its one-thread order and the records are the same bits for any chunks and
// any number of threads. Memory a run is about to write for the first time is mapped
// in by all threads first, in huge pages where the system offers them (a new display
// mesh at level 4 is hundreds of megabytes, and taking its page faults on one thread
// cost more than all of the arithmetic); the vertex records and corner uvs are sized on
// threads of their own while the levels are worked out. The working arrays and the edge
// and face records are never written before a phase writes them: their allocator leaves
// a new element as the memory holds it. So the sums at vertices and edges (about 50 MB
// at level 4) lie in the face records' storage until the last phase writes the faces.
#pragma once
#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "models/display_mesh_records.h"
#include "models/mesh_records.h"
#include "util/heap_policy.h"
#include "util/uninitialized_allocator.h"

namespace pelarn {

class mesh_subdivision {
public:
    mesh_subdivision() = default;
    // Hands its working arrays on to the next new object (see spare_working_bytes).
    ~mesh_subdivision();
    mesh_subdivision(const mesh_subdivision&) = delete;
    mesh_subdivision& operator=(const mesh_subdivision&) = delete;

    // The display records of `passes` passes over a mesh's three arrays (or a display
    // mesh's staged copy), which stay as they are, into `out` (its contents dropped, its
    // storage refilled: a rebuild of the same level writes into the storage it has).
    // With a crease angle, every normal and crease flag as calc_normals derives them, in
    // the sweep that writes the records; without, normals are left as a pass leaves them
    // (old vertices keep theirs, new ones have none) and no side edge is kept. Back
    // vertices come out shown, as in a display mesh. Below one pass, `out` holds the
    // input's records (after calc_normals on a copy, with a crease angle).
    void subdivide_into(const std::vector<vertex>& vertices, const std::vector<edge>& edges,
                        const std::vector<face>& faces, display_elements& out, int passes,
                        const float* crease_angle_degrees);

    // Takes the record storage of a display mesh that is dropped or emptied (its arrays
    // come back empty; the side edges' are freed). The next run that needs larger arrays
    // than it has takes this storage instead of new memory, which costs a page fault or
    // a cleared huge page per piece on first write: at level 3 that was about a third of
    // a new display mesh's time. Only the last display mesh's storage is kept, and only when its record arrays
    // together fit in the heap's own allowance for free memory (program_heap_limits): a
    // larger one goes back to the system, as a level-4 mesh's hundreds of megabytes do.
    // A run that needs more of a kind than is kept frees the kept array of that kind
    // instead of holding it beside its own new one.
    static void keep_spare_records(display_elements& records);

    // Bytes of the working arrays (the levels, sums and normals) that a dropped object
    // left for the first run of a new one, so that it writes into memory that is mapped
    // in already. They are kept only within what the heap's allowance for free memory
    // leaves beside the kept records (keep_spare_records). A run takes them
    // whole, unless they were sized for more than four times the quads it makes (a small
    // mesh would hold on to them), and works out every level again, whatever they held.
    static std::size_t spare_working_bytes();
    // Frees what dropped objects left for the next ones, records and working arrays
    // (registered with release_kept_memory).
    static void release_spare();

    // Quads of the next level a chunk holds; a level with fewer is one chunk.
    static constexpr std::size_t default_quads_per_chunk = 8192;
    // Threads and chunk length for the runs that follow. Threads 0 (the default) picks
    // as many as the mesh is worth, up to one per usable processor. The records do not
    // depend on either; tests cut small meshes into many chunks with them.
    void set_parallelism(int threads, std::size_t quads_per_chunk);
    // A run without normals whose records take more than this many bytes writes the
    // last level's points straight into the vertex records (by default, records too
    // large for the heap to keep: program_heap_limits.kept_free). The records do not
    // depend on it; tests lower it to take that path with small meshes.
    void set_direct_points_above(std::size_t record_bytes);
    // At most this many threads in any run of any object (0, the default: no limit
    // beyond the hardware's). For measuring the runs on fewer threads.
    static void set_thread_limit(int threads);
    // The threads a last level of this many quads is worth (a run without
    // set_parallelism takes no more than the processors other work leaves free), the
    // thread limit applied.
    static int threads_for(std::size_t last_level_quads);

private:
    // One level of the mesh in compact form. The last level holds points only (none
    // where they go straight into the vertex records, or the face points alone).
    struct level {
        uninitialized_vector<vector> positions;
        uninitialized_vector<std::uint8_t> hidden;
        uninitialized_vector<std::array<int, 2>> ends;
        // Corners of face f: corner_start[f] to corner_start[f + 1].
        uninitialized_vector<int> corner_start;
        uninitialized_vector<int> corner_vertex;
        uninitialized_vector<int> corner_edge;
        // 1 where a corner's edge starts at the corner's vertex (its first end), else 0.
        // A quad's corners then tell which half of each split edge they touch without
        // looking up the edge's ends.
        uninitialized_vector<std::uint8_t> corner_edge_out;
        uninitialized_vector<uv_point> corner_uv;
        uninitialized_vector<material*> face_material;

        int vertex_count() const { return static_cast<int>(positions.size()); }
        int edge_count() const { return static_cast<int>(ends.size()); }
        int face_count() const { return static_cast<int>(face_material.size()); }
        int corner_count() const { return static_cast<int>(corner_vertex.size()); }
    };
    // A sum of points at one vertex or edge and how many were added. The sums of a
    // vertex lie in three arrays, one per walk that adds to them (faces, edges, border
    // edges): a walk that reaches vertices out of order then misses the cache on a
    // quarter of a line per vertex instead of on a whole record.
    struct point_sum {
        int count;
        vector sum;
    };

    // The element counts of a level, known before any of it is made.
    struct level_counts {
        int vertices;
        int edges;
        int faces;
        int corners;
    };
    // A sum that a later chunk reached: added after the first chunk's own, in chunk order.
    struct late_sum {
        int element;
        int source;
    };
    // The same for a face normal at an edge of the last level, with the edge's ends
    // (marked when the edge turns out a crease).
    struct late_edge_normal {
        int edge;
        int quad;
        std::array<int, 2> ends;
    };
    // Which chunk reached an element first (the lowest), one slot per element.
    class first_chunks {
    public:
        void reset_size(std::size_t count);
        void clear(std::size_t begin, std::size_t end, int none);
        void claim(std::size_t element, int chunk)
        {
            std::atomic<int>& slot = slots_[element];
            int seen = slot.load(std::memory_order_relaxed);
            while (seen > chunk && !slot.compare_exchange_weak(seen, chunk, std::memory_order_relaxed)) {
            }
        }
        int owner(std::size_t element) const { return slots_[element].load(std::memory_order_relaxed); }

    private:
        std::unique_ptr<std::atomic<int>[]> slots_;
        std::size_t size_ = 0;
    };
    // One phase of a run: its chunks, worked on in any order and on any thread.
    struct phase {
        std::size_t chunks;
        std::function<void(int chunk)> work;
    };

    // An array of a run that lies in the shared storage of the working arrays.
    template <class T>
    struct shared_array {
        T* items = nullptr;

        T& operator[](std::size_t i) const { return items[i]; }
        T* data() const { return items; }
        T* begin() const { return items; }
    };
    // A unit of that storage, aligned for every kind of element placed in it.
    struct alignas(16) shared_unit {
        unsigned char bytes[16];
    };

    // Everything a run sizes to the levels' counts, as kept between objects.
    struct working_arrays {
        std::vector<level> levels;
        // The normals' arrays, and the sums where the face records' storage is too small
        // for them. The sums are read for the last time by the last level, before the
        // normals' arrays are first written: both start at the front of the one block,
        // which is as large as the larger of the two.
        uninitialized_vector<shared_unit> shared;
        // At each vertex: the face points of its corners, the midpoints of its edges
        // and of its border edges. At each edge: the face points of its faces.
        shared_array<point_sum> vertex_face_totals;
        shared_array<point_sum> vertex_edge_totals;
        shared_array<point_sum> vertex_border_totals;
        shared_array<point_sum> edge_face_totals;
        shared_array<vector> face_normals;
        shared_array<vector> vertex_normals;
        shared_array<vector> edge_normals;
        shared_array<std::uint8_t> edge_faces_seen;
        shared_array<std::uint8_t> edge_crease;
        shared_array<std::uint8_t> vertex_on_crease;
        // The quads of the last level of the run they were sized for.
        std::size_t last_quads = 0;

        std::size_t bytes() const;
    };
    void swap_working(working_arrays& other);
    // What a dropped object left; guarded by the lock of the kept records.
    static working_arrays& spare_working();

    // subdivide_into for one pass or more.
    void run(const std::vector<vertex>& vertices, const std::vector<edge>& edges, const std::vector<face>& faces,
             display_elements& out, int passes, const float* crease_angle_degrees);
    // Level 0 from the records; true when its faces and edges are those of the last
    // run (only points, uvs, materials or visibility changed).
    bool read_level(const std::vector<vertex>& vertices, const std::vector<edge>& edges,
                    const std::vector<face>& faces);
    int chunks_for(std::size_t quads) const;
    // Sizes every array the run writes. New memory among them is reserved here and
    // mapped in by a first phase on all threads; the working arrays are sized at once
    // (without writing them), the record arrays, on more than one thread, by threads
    // that a second phase starts.
    // The sums lie in the face records' storage, which only the last phase writes, where
    // it is large enough (else in the shared block, before the normals' arrays).
    void size_arrays(display_elements& out, const std::vector<level_counts>& counts, bool with_normals,
                     std::vector<phase>& phases);
    // The phases of one level: points, and (below the last level) structure and attributes.
    void add_level_phases(int l, bool last, std::vector<phase>& phases);
    // Without normals: the phase that writes the vertex records of the levels before the
    // last, before the last level writes its points (and its new vertices) into them.
    void add_vertex_phase(std::vector<vertex>& vertices, int passes, std::vector<phase>& phases);
    // The phases that derive the normals of the last level.
    void add_normal_phases(int passes, float crease_angle_degrees, std::vector<phase>& phases);
    // Joins every sizing thread (join_vertex_sizer, the one of the vertex records only).
    void join_record_sizers();
    void join_vertex_sizer();
    // A new object's first run takes the working arrays a dropped object left, unless
    // they were sized for far more than `most_quads` quads.
    void take_spare_working(std::size_t most_quads);
    // Swaps each record array whose capacity is short of its count for the spare one of
    // its kind where that is large enough (its contents are dropped either way); a spare
    // one too small is freed. The corner uvs only `with_uvs`.
    static void take_spare_records(display_elements& out, const level_counts& counts, bool with_uvs);
    // The records of the last level; with normals, then the side edges, gathered from
    // the chunks' lists in index order.
    void add_write_phase(display_elements& out, int passes, bool with_normals, std::vector<phase>& phases);
    // The corners and edge ends of the quads of faces [f_begin, f_end) of `from`, and
    // the halves of edges [e_begin, e_end); they depend on the structure of level 0
    // only, so a rebuild after a move reuses them.
    static void refine_structure(const level& from, level& to, int f_begin, int f_end, int e_begin, int e_end);
    // The corners' uvs (unless `with_uvs` is false) and the faces' materials of the quads
    // of faces [f_begin, f_end).
    static void refine_attributes(const level& from, level& to, int f_begin, int f_end, bool with_uvs);

    static std::atomic<int> thread_limit_;
    int threads_ = 0;
    // The threads of the current run.
    int run_threads_ = 1;
    // The counts of every level of the current run.
    std::vector<level_counts> counts_;
    std::size_t quads_per_chunk_ = default_quads_per_chunk;
    std::size_t direct_points_above_ = program_heap_limits.kept_free;
    // The levels, the sums at vertices and edges, and the normals of the last level
    // (kept only while they are written out).
    working_arrays work_;
    // Levels 1 to this one hold the structure that follows from level 0's.
    int structured_levels_ = 0;
    // True when every corner of level 0 has a blank uv point (+0.0, +0.0, unselected), as
    // a mesh without texture coordinates has: every corner of every level then has one,
    // so no level keeps corner uvs and the last level's quads keep the blank ones.
    bool blank_uvs_ = false;
    // Where the current run copies the old vertices and edges from.
    const std::vector<vertex>* old_vertices_ = nullptr;
    const std::vector<edge>* old_edges_ = nullptr;
    // Threads that size the record arrays during a run (the vertex records apart, where
    // the last level writes its points into them).
    std::vector<std::thread> record_sizers_;
    std::thread vertex_sizer_;
    // The vertex records the current run writes.
    std::vector<vertex>* out_vertices_ = nullptr;
    // True when the current run's last level writes its points into the vertex records
    // (a large run without normals); then also true when it appends them in order (one
    // thread).
    bool points_in_records_ = false;
    bool append_points_ = false;
    first_chunks vertex_first_;
    first_chunks edge_first_;
    first_chunks vertex_first_by_edges_;
    // Per chunk and bucket of destinations (list chunk * buckets + bucket): its late sums
    // (faces at vertices, faces at edges, edges at vertices, face normals at vertices and
    // at edges). Per chunk, then per bucket of late sums: the ends of the creases found.
    std::vector<std::vector<late_sum>> late_face_vertex_;
    std::vector<std::vector<late_sum>> late_face_edge_;
    std::vector<std::vector<late_sum>> late_edge_vertex_;
    std::vector<std::vector<late_sum>> late_normal_vertex_;
    std::vector<std::vector<late_edge_normal>> late_normal_edge_;
    std::vector<std::vector<std::array<int, 2>>> crease_ends_;
    // True when the current run's last level has a crease (known before its records
    // are written).
    bool any_crease_ = false;
    // Per chunk and block of edges (halves first, halves second, spokes): the side edges
    // the chunk wrote, ascending. The blocks in order, each in chunk order, are ascending.
    std::vector<std::vector<int>> side_lists_;
};

} // namespace pelarn
