// Puts the chunks of a file read in stretches together in file order, a large group
// on several threads in passes over stretches of its faces, small groups side by side.
#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <exception>
#include <future>
#include <limits>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <system_error>
#include <thread>
#include <utility>

#include "io/external/near_vertex_check.h"
#include "io/external/obj_chunk_reader.h"
#include "models/mesh/duplicate_face_check.h"
#include "models/mesh_edge_build.h"
#include "util/parallel_parts.h"

namespace pelarn {

namespace obj_reader_detail {

// A stretch of one group's face lines within one chunk, worked on by one thread at a
// time, and what the passes found in it.
struct obj_piece {
    std::size_t chunk = 0;
    std::size_t op_begin = 0;
    std::size_t op_end = 0;
    obj_fault fault;
    std::size_t faces = 0;
    std::size_t new_vertices = 0;
    std::size_t face_base = 0;
    std::size_t vertex_base = 0;
};

// One "g" or "o" section (or the part before the first), as stretches of faces.
struct obj_plan {
    std::string name;
    bool named = false;
    std::vector<obj_piece> pieces;
    std::size_t face_bound = 0;
    std::size_t corners = 0;
};

constexpr std::uint64_t obj_unclaimed = std::numeric_limits<std::uint64_t>::max();

// What putting one group together keeps per "v" line: the lowest corner number
// (counted over the file) of the group that names the line, and the line's vertex
// index in that group. A group done leaves every line unclaimed again, so the next
// group on the same workspace starts clean; groups side by side each have their own.
struct obj_workspace {
    explicit obj_workspace(std::size_t lines) : first_use(new std::atomic<std::uint64_t>[lines]), local_index(lines)
    {
        for (std::size_t i = 0; i < lines; ++i) first_use[i].store(obj_unclaimed, std::memory_order_relaxed);
    }
    std::unique_ptr<std::atomic<std::uint64_t>[]> first_use;
    std::vector<int> local_index;
    // For groups put together in one pass, sized when first used.
    obj_one_pass_space one_pass;
};

// Puts the chunks together in file order: checks every reference, gives each group
// its vertices in order of first use and splits long polygons.
class obj_assembler {
public:
    obj_assembler(std::vector<obj_chunk>& chunks, const obj_tuning& tuning) : chunks_(chunks), tuning_(tuning)
    {
        std::size_t count = 0;
        std::size_t uv_count = 0;
        std::size_t corner_count = 0;
        long long lines = 0;
        for (const obj_chunk& c : chunks) {
            position_base_.push_back(count);
            uv_base_.push_back(uv_count);
            corner_base_.push_back(corner_count);
            line_base_.push_back(lines);
            count += c.positions.size();
            uv_count += c.uvs.size();
            corner_count += c.corners.size();
            lines += c.lines;
        }
        positions_.reserve(count);
        for (const obj_chunk& c : chunks) positions_.insert(positions_.end(), c.positions.begin(), c.positions.end());
        uvs_.reserve(uv_count);
        for (const obj_chunk& c : chunks) uvs_.insert(uvs_.end(), c.uvs.begin(), c.uvs.end());
        workspace_ = std::make_unique<obj_workspace>(count);
        for (const obj_chunk& c : chunks) {
            list_bytes_ += c.corners.size() * sizeof(obj_raw_corner) + c.positions.size() * sizeof(vector) +
                           c.uvs.size() * sizeof(pelarn::uv) + c.ops.size() * sizeof(obj_op);
        }
    }

    // Every "v" line of the file, in file order.
    const std::vector<vector>& positions() const { return positions_; }

    // Whether two of the positions are near, found meanwhile; null for not looked.
    void set_near_lines(const std::shared_future<bool>* near) { near_lines_ = near; }

    std::vector<obj_file_reader::group> run()
    {
        std::vector<obj_plan> plans = make_plans();
        std::vector<obj_file_reader::group> made(plans.size());
        // A large group takes every thread for itself; a run of groups too small
        // for that goes side by side, one group to a thread.
        for (std::size_t i = 0; i < plans.size();) {
            if (group_threads(plans[i]) > 1) {
                assemble(plans[i], i, i + 1 == plans.size(), made[i], *workspace_);
                ++i;
                continue;
            }
            std::size_t end = i;
            std::size_t corners = 0;
            while (end < plans.size() && group_threads(plans[end]) == 1) corners += plans[end++].corners;
            assemble_side_by_side(plans, i, end, corners, made);
            i = end;
        }
        std::vector<obj_file_reader::group> groups;
        for (std::size_t i = 0; i < plans.size(); ++i) {
            // A group without faces leaves nothing; its "v" lines stay for later groups.
            if (made[i].faces.empty()) continue;
            made[i].name = std::move(plans[i].name);
            made[i].named = plans[i].named;
            groups.push_back(std::move(made[i]));
        }
        return groups;
    }

private:
    int group_threads(const obj_plan& plan) const
    {
        return plan.corners >= tuning_.corners_worth_threads ? thread_count(plan.pieces.size(), 1) : 1;
    }

    // Threads for `items` items of at least `items_per_thread` each: one per usable
    // processor at most, or as the tuning says.
    int thread_count(std::size_t items, std::size_t items_per_thread) const
    {
        int threads = 0;
        if (tuning_.threads_whatever_the_processors && tuning_.most_threads > 0) {
            const std::size_t worth = items / std::max<std::size_t>(1, items_per_thread);
            threads = static_cast<int>(std::min<std::size_t>(worth, static_cast<std::size_t>(tuning_.most_threads)));
        } else {
            threads = parallel_part_count(items, items_per_thread);
        }
        if (tuning_.most_threads > 0) threads = std::min(threads, tuning_.most_threads);
        return std::max(threads, 1);
    }

    // Groups [begin, end) of the plans, each on one thread, several at once: the
    // result and the fault reported are those of one group after the other, since
    // each group has a workspace of its own and the first faulty group in the file
    // is the one whose fault is thrown.
    void assemble_side_by_side(std::vector<obj_plan>& plans, std::size_t begin, std::size_t end, std::size_t corners,
                               std::vector<obj_file_reader::group>& made)
    {
        // No more threads than groups.
        int threads = static_cast<int>(std::min<std::size_t>(
            static_cast<std::size_t>(thread_count(corners, tuning_.corners_per_side_thread)), end - begin));
        // Each thread past the first makes a workspace over every "v" line: worth it
        // while filling it costs a small part of the groups' own work (a corner
        // costs about as much as filling eight lines' entries), and only while the
        // workspaces take no more memory than the lists read from the text.
        const std::size_t lines = positions_.size();
        const std::size_t workspace_bytes = lines * (sizeof(std::atomic<std::uint64_t>) + sizeof(int)) + 1;
        const std::size_t extra = std::min(list_bytes_ / workspace_bytes, 4 * corners / std::max<std::size_t>(lines, 1));
        threads = static_cast<int>(std::min<std::size_t>(static_cast<std::size_t>(threads), extra + 1));
        if (threads <= 1) {
            for (std::size_t i = begin; i < end; ++i) assemble(plans[i], i, i + 1 == plans.size(), made[i], *workspace_);
            return;
        }
        std::vector<std::exception_ptr> failures(end - begin);
        std::atomic<std::size_t> first_failed{end};
        std::mutex spare_lock;
        std::vector<std::unique_ptr<obj_workspace>> spare;
        spare.push_back(std::move(workspace_));
        run_phases_in_chunks(threads, {end - begin}, [&](std::size_t, std::size_t chunk) {
            const std::size_t i = begin + chunk;
            // Nothing after the first faulty group is wanted.
            if (i > first_failed.load(std::memory_order_relaxed)) return;
            std::unique_ptr<obj_workspace> w;
            try {
                {
                    const std::lock_guard<std::mutex> hold(spare_lock);
                    if (!spare.empty()) {
                        w = std::move(spare.back());
                        spare.pop_back();
                    }
                }
                if (!w) w = std::make_unique<obj_workspace>(lines);
                assemble(plans[i], i, false, made[i], *w);
            } catch (...) {
                // The workspace of a group that failed half-way still holds claims:
                // it goes with the group.
                failures[chunk] = std::current_exception();
                std::size_t seen = first_failed.load(std::memory_order_relaxed);
                while (seen > i && !first_failed.compare_exchange_weak(seen, i, std::memory_order_relaxed)) {
                }
                return;
            }
            const std::lock_guard<std::mutex> hold(spare_lock);
            spare.push_back(std::move(w));
        });
        const std::size_t failed = first_failed.load(std::memory_order_relaxed);
        if (failed < end) std::rethrow_exception(failures[failed - begin]);
        workspace_ = std::move(spare.back());
    }

    std::vector<obj_plan> make_plans() const
    {
        std::vector<obj_plan> plans(1);
        for (std::size_t c = 0; c < chunks_.size(); ++c) {
            const obj_chunk& chunk = chunks_[c];
            for (std::size_t s = 0; s < chunk.segments.size(); ++s) {
                const obj_segment& segment = chunk.segments[s];
                if (s > 0) {
                    // A group line comes right before every segment but the first.
                    obj_plan& next = plans.emplace_back();
                    next.name = chunk.names[chunk.ops[segment.op_begin - 1].first];
                    next.named = !next.name.empty();
                }
                obj_plan& plan = plans.back();
                plan.face_bound += segment.face_bound;
                plan.corners += segment.corners;
                const std::size_t ops = segment.op_end - segment.op_begin;
                const std::size_t parts = (ops + tuning_.ops_per_piece - 1) / tuning_.ops_per_piece;
                for (std::size_t i = 0; i < parts; ++i) {
                    obj_piece& piece = plan.pieces.emplace_back();
                    piece.chunk = c;
                    piece.op_begin = segment.op_begin + ops * i / parts;
                    piece.op_end = segment.op_begin + ops * (i + 1) / parts;
                }
            }
        }
        return plans;
    }

    // The passes over one group's pieces, on threads when the group is large.
    void assemble(obj_plan& plan, std::size_t plan_number, bool last, obj_file_reader::group& out, obj_workspace& w)
    {
        std::vector<obj_piece>& pieces = plan.pieces;
        const std::size_t count = pieces.size();
        if (count == 0) return;
        const int threads = group_threads(plan);
        if (threads == 1) {
            assemble_in_one_pass(plan, out, w);
            return;
        }
        // A large group also gets its edges and its repeated-face check here, beside
        // the other passes.
        const bool extras = threads > 1;
        // Room for the faces now, its pages touched on every thread while the
        // references are checked: page by page on one thread they cost more than the
        // rest of the assembly.
        out.faces.reserve(plan.face_bound);
        advise_fresh_room(out.faces);
        const std::size_t touch_parts = extras ? static_cast<std::size_t>(threads) : 0;
        const std::size_t vertex_bound = std::min(plan.corners, positions_.size());
        std::size_t face_total = 0;
        std::size_t vertex_total = 0;
        // Per face, 4 entries: the edge of each side, by the edge finder. Per face the
        // hash of its corner set.
        std::unique_ptr<int[]> side_edges;
        std::unique_ptr<std::uint64_t[]> hashes;
        bool repeats = true;
        bool edges_found = false;
        // Declared after what it writes: a finder still running when a pass throws
        // ends before those go.
        std::future<void> finding;
        // Set once the group's vertices are counted; declared after the finder, which
        // may wait for it: a pass that throws before breaks it and so frees the finder.
        std::promise<void> vertices_placed;
        const std::shared_future<void> placed = vertices_placed.get_future().share();
        // A group the file's near lines will send to the weld gets its edges and its
        // repeated-face check there: found now, they would only be dropped. Once the
        // vertices are placed; each thread asks with a copy of the search's future.
        const auto goes_to_weld = [this, &vertex_total, placed] {
            if (!near_lines_) return false;
            const std::shared_future<bool> near = *near_lines_;
            if (!near.get()) return false;
            try {
                const std::shared_future<void> ready = placed;
                ready.get();
            } catch (const std::future_error&) {
                return true;  // the assembly failed: nothing is wanted
            }
            return vertex_total == positions_.size();
        };
        // The finder runs a copy of this, which outlives what is declared after
        // `finding`: it holds the question whole.
        const auto find = [&, goes_to_weld] {
            if (goes_to_weld()) return;
            find_edges(plan, face_total, vertex_bound, plan_number + 1, out.edges, side_edges.get());
            edges_found = true;
        };
        const std::size_t edge_parts = extras ? static_cast<std::size_t>(threads) : 0;
        enum : std::size_t {
            check,
            check_rest,
            place_faces,
            count_vertices,
            place_vertices,
            number,
            fill,
            await_edges,
            link,
            forget,
            phase_count
        };
        // On threads the faces' places are made (on one thread, in one go) while the
        // other threads check the second half of the pieces, once the first half has
        // seen the pages touched: then only the pages are new, and for as many faces
        // as the polygons could give.
        const std::size_t checked_first = extras ? count / 2 : count;
        std::vector<std::size_t> chunk_counts(phase_count, count);
        chunk_counts[check] = checked_first + touch_parts;
        chunk_counts[check_rest] = count - checked_first + (extras ? 1 : 0);
        chunk_counts[place_faces] = 1;
        chunk_counts[count_vertices] = count + 2;
        chunk_counts[place_vertices] = 1;
        chunk_counts[await_edges] = extras ? 2 : 0;
        chunk_counts[link] = extras ? count + edge_parts : 0;
        // The next group starts with no "v" line claimed.
        chunk_counts[forget] = last ? 0 : count;
        run_phases_in_chunks(threads, chunk_counts, [&](std::size_t phase, std::size_t chunk) {
            switch (phase) {
            case check:
                if (chunk < checked_first)
                    check_piece(pieces[chunk], w);
                else
                    touch_room(out.faces, plan.face_bound, chunk - checked_first, touch_parts);
                break;
            case check_rest:
                // The making first: it takes longest.
                if (extras && chunk == 0)
                    out.faces.resize(plan.face_bound);
                else
                    check_piece(pieces[checked_first + chunk - (extras ? 1 : 0)], w);
                break;
            case place_faces:
                // The first fault in the file is the one reported.
                for (obj_piece& p : pieces) {
                    if (p.fault.what != obj_fault::kind::none) obj_throw(p.fault);
                    p.face_base = face_total;
                    face_total += p.faces;
                }
                if (!extras) break;
                // Left uninitialised: every entry read is written first.
                side_edges.reset(new int[4 * face_total]);
                advise_huge_pages(side_edges.get(), 4 * face_total * sizeof(int));
                hashes.reset(new std::uint64_t[face_total]);
                try {
                    finding = std::async(std::launch::async, find);
                } catch (const std::system_error&) {
                    // No thread to be had: the edges are found when awaited.
                }
                break;
            case count_vertices:
                if (chunk < count)
                    count_new_vertices(pieces[chunk], w);
                else if (chunk == count) {
                    // Fewer when polygons lost folded corners.
                    out.faces.resize(face_total);
                } else {
                    out.vertices.reserve(vertex_bound);
                    advise_fresh_room(out.vertices);
                    out.vertices.resize(vertex_bound);
                }
                break;
            case place_vertices:
                for (obj_piece& p : pieces) {
                    p.vertex_base = vertex_total;
                    vertex_total += p.new_vertices;
                }
                if (extras) vertices_placed.set_value();
                break;
            case number: number_vertices(pieces[chunk], out.vertices, w); break;
            case fill: fill_faces(pieces[chunk], out.faces, hashes.get(), w); break;
            case await_edges:
                if (chunk == 1) {
                    if (!goes_to_weld()) repeats = has_repeated_hash(hashes.get(), face_total);
                } else if (finding.valid()) {
                    finding.get();
                } else {
                    find();
                }
                break;
            case link:
                if (!edges_found)
                    break;
                else if (chunk < count)
                    link_sides(pieces[chunk], out.faces, side_edges.get());
                else
                    number_edge_ends(out.edges, chunk - count, edge_parts, w);
                break;
            case forget: forget_vertices(pieces[chunk], w); break;
            default: break;
            }
        });
        out.vertices.resize(vertex_total);
        if (extras) {
            out.edges_built = edges_found;
            out.repeats_checked = true;
            out.repeats_possible = repeats;
        }
    }

    // A group on one thread, in one pass over its faces in file order: the same
    // result and the same first fault as the passes the threads share, without their
    // claims, counts and second reading of the corners.
    void assemble_in_one_pass(const obj_plan& plan, obj_file_reader::group& out, obj_workspace& w)
    {
        out.faces.reserve(plan.face_bound);
        advise_fresh_room(out.faces);
        if (w.one_pass.index.size() != positions_.size()) w.one_pass.index.assign(positions_.size(), -1);
        // A fault leaves lines claimed, but the read ends with it.
        for (const obj_piece& p : plan.pieces)
            obj_one_pass_faces(chunks_[p.chunk], p.op_begin, p.op_end, line_base_[p.chunk], position_base_[p.chunk],
                               uv_base_[p.chunk], uvs_, w.one_pass, out.faces);
        obj_one_pass_vertices(positions_, w.one_pass, out.vertices);
    }

    // The edges of the group's faces to come, in the order polygon_mesh::build_edges
    // gives them (first use, face by face, side by side), found by the "v" lines they
    // join: within a group a line is one vertex, so the edges are the same. Each
    // edge holds its two lines until number_edge_ends; `side_edges` gets each face's
    // edge per side.
    void find_edges(const obj_plan& plan, std::size_t face_total, std::size_t vertex_guess, std::size_t stamp,
                    std::vector<edge>& edges, int* side_edges)
    {
        if (edge_stamp_.size() != positions_.size()) {
            edge_stamp_.assign(positions_.size(), 0);
            first_edge_at_.resize(positions_.size());
        }
        // As in the mesh's own build: per lower line the head of its list of edges.
        edge_numbering numbering(vertex_guess + face_total);
        edges.reserve(vertex_guess + face_total);
        std::size_t face_number = 0;
        for (const obj_piece& p : plan.pieces) {
            each_face(p, [&](const obj_raw_corner* corners, const std::array<int, 4>& kept, int distinct) {
                int* sides = side_edges + 4 * face_number++;
                for (int k = 0; k < distinct; ++k) {
                    const auto a = static_cast<int>(corners[kept[k]].vertex);
                    const auto b = static_cast<int>(corners[kept[k + 1 < distinct ? k + 1 : 0]].vertex);
                    const int lo = std::min(a, b);
                    const int hi = std::max(a, b);
                    if (edge_stamp_[static_cast<std::size_t>(lo)] != stamp) {
                        edge_stamp_[static_cast<std::size_t>(lo)] = stamp;
                        first_edge_at_[static_cast<std::size_t>(lo)] = -1;
                    }
                    bool added = false;
                    sides[k] = numbering.find_or_add(first_edge_at_[static_cast<std::size_t>(lo)], lo, hi, added);
                    if (added) edges.emplace_back(lo, hi);
                }
            });
        }
    }

    void link_sides(const obj_piece& p, std::vector<face>& faces, const int* side_edges) const
    {
        for (std::size_t i = p.face_base; i < p.face_base + p.faces; ++i) {
            face& f = faces[i];
            for (int k = 0; k < f.angle_count; ++k) f.edge_indices[k] = side_edges[4 * i + static_cast<std::size_t>(k)];
        }
    }

    // From "v" lines to the group's vertices, the lower first.
    void number_edge_ends(std::vector<edge>& edges, std::size_t part, std::size_t parts, const obj_workspace& w) const
    {
        const std::size_t end = edges.size() * (part + 1) / parts;
        for (std::size_t e = edges.size() * part / parts; e < end; ++e) {
            std::array<int, 2>& ends = edges[e].vertex_indices;
            const int a = w.local_index[static_cast<std::size_t>(ends[0])];
            const int b = w.local_index[static_cast<std::size_t>(ends[1])];
            ends = {{std::min(a, b), std::max(a, b)}};
        }
    }

    // Touches one part of the pages of the room reserved for `size` elements.
    template <class Element>
    static void touch_room(std::vector<Element>& list, std::size_t size, std::size_t part, std::size_t parts)
    {
        constexpr std::size_t page = 4096;
        auto* bytes = reinterpret_cast<unsigned char*>(list.data());
        const std::size_t total = size * sizeof(Element);
        for (std::size_t at = total * part / parts / page * page; at < total * (part + 1) / parts; at += page)
            bytes[at] = 0;
    }

    // Checks every reference of the piece, turns it into a list index, claims each
    // corner's "v" line and counts the faces; stops at the first fault.
    void check_piece(obj_piece& p, obj_workspace& w)
    {
        obj_chunk& c = chunks_[p.chunk];
        for (std::size_t o = p.op_begin; o < p.op_end; ++o) {
            const obj_op& op = c.ops[o];
            const long long line = line_base_[p.chunk] + op.line;
            if (op.kind == obj_op_kind::short_face) {
                p.fault = {obj_fault::kind::angle_count, 0, line};
                return;
            }
            if (op.kind == obj_op_kind::huge_reference) {
                p.fault = {obj_fault::kind::huge_reference, 0, line};
                return;
            }
            obj_raw_corner* corners = c.corners.data() + op.first;
            const std::size_t positions_known = position_base_[p.chunk] + op.positions_before;
            const std::size_t uvs_known = uv_base_[p.chunk] + op.uvs_before;
            for (int k = 0; k < op.corner_count; ++k) {
                obj_raw_corner& raw = corners[k];
                const std::size_t corner = op.first + static_cast<std::size_t>(k);
                long long index = 0;
                const long long vertex = raw.vertex == obj_wide_reference ? c.wide_reference(corner, false) : raw.vertex;
                if (!obj_resolve(vertex, positions_known, index)) {
                    p.fault = {obj_fault::kind::vertex, vertex, line};
                    return;
                }
                raw.vertex = static_cast<std::int32_t>(index);
                if (raw.texture == obj_no_texture) continue;
                const long long texture = raw.texture == obj_wide_reference ? c.wide_reference(corner, true) : raw.texture;
                if (!obj_resolve(texture, uvs_known, index)) {
                    p.fault = {obj_fault::kind::texture, texture, line};
                    return;
                }
                raw.texture = static_cast<std::int32_t>(index);
            }
            const std::uint64_t number = corner_base_[p.chunk] + op.first;
            for (int k = 0; k < op.corner_count; ++k)
                obj_claim(w.first_use[static_cast<std::size_t>(corners[k].vertex)], number + static_cast<std::uint64_t>(k));
            obj_fan(op.corner_count, [&](const std::array<int, 4>& picks, int n) {
                std::array<int, 4> kept{};
                if (obj_distinct_picks(corners, picks, n, kept) >= 3) ++p.faces;
            });
        }
    }

    // Calls visit(vertex, first) for every corner of the piece, `first` telling
    // whether the corner is its "v" line's first use in the group.
    template <class Visit>
    void each_corner(const obj_piece& p, const obj_workspace& w, const Visit& visit) const
    {
        const obj_chunk& c = chunks_[p.chunk];
        for (std::size_t o = p.op_begin; o < p.op_end; ++o) {
            const obj_op& op = c.ops[o];
            const std::uint64_t number = corner_base_[p.chunk] + op.first;
            for (int k = 0; k < op.corner_count; ++k) {
                const auto v = static_cast<std::size_t>(c.corners[op.first + static_cast<std::size_t>(k)].vertex);
                visit(v, w.first_use[v].load(std::memory_order_relaxed) == number + static_cast<std::uint64_t>(k));
            }
        }
    }

    void count_new_vertices(obj_piece& p, const obj_workspace& w) const
    {
        std::size_t n = 0;
        each_corner(p, w, [&n](std::size_t, bool first) { n += first ? 1 : 0; });
        p.new_vertices = n;
    }

    void number_vertices(const obj_piece& p, std::vector<vertex>& vertices, obj_workspace& w) const
    {
        std::size_t next = p.vertex_base;
        each_corner(p, w, [&](std::size_t v, bool first) {
            if (!first) return;
            w.local_index[v] = static_cast<int>(next);
            vertices[next++] = vertex(positions_[v]);
        });
    }

    void forget_vertices(const obj_piece& p, obj_workspace& w) const
    {
        each_corner(p, w, [&w](std::size_t v, bool) { w.first_use[v].store(obj_unclaimed, std::memory_order_relaxed); });
    }

    // Calls visit(corners, kept, distinct) for every face the piece's polygons give,
    // in order: the corners of its polygon and the picks it keeps.
    template <class Visit>
    void each_face(const obj_piece& p, const Visit& visit) const
    {
        const obj_chunk& c = chunks_[p.chunk];
        for (std::size_t o = p.op_begin; o < p.op_end; ++o) {
            const obj_op& op = c.ops[o];
            const obj_raw_corner* corners = c.corners.data() + op.first;
            obj_fan(op.corner_count, [&](const std::array<int, 4>& picks, int n) {
                std::array<int, 4> kept{};
                const int distinct = obj_distinct_picks(corners, picks, n, kept);
                if (distinct >= 3) visit(corners, kept, distinct);
            });
        }
    }

    void fill_faces(const obj_piece& p, std::vector<face>& faces, std::uint64_t* hashes, const obj_workspace& w) const
    {
        std::size_t next = p.face_base;
        each_face(p, [&](const obj_raw_corner* corners, const std::array<int, 4>& kept, int distinct) {
            face& f = faces[next];
            for (int i = 0; i < distinct; ++i) {
                const obj_raw_corner& raw = corners[kept[i]];
                f.vertex_indices[i] = w.local_index[static_cast<std::size_t>(raw.vertex)];
                f.uv_list[i] = raw.texture != obj_no_texture ? uvs_[static_cast<std::size_t>(raw.texture)] : uv();
            }
            f.angle_count = distinct;
            if (hashes) hashes[next] = duplicate_face_hash(f);
            ++next;
        });
    }

    std::vector<obj_chunk>& chunks_;
    obj_tuning tuning_;
    std::vector<std::size_t> position_base_;
    std::vector<std::size_t> uv_base_;
    std::vector<std::size_t> corner_base_;
    std::vector<long long> line_base_;
    std::vector<vector> positions_;
    std::vector<pelarn::uv> uvs_;
    // The workspace of groups put together one after the other.
    std::unique_ptr<obj_workspace> workspace_;
    // What the chunks' lists take: the bound of the workspaces' memory.
    std::size_t list_bytes_ = 0;
    // Per "v" line, for the edge finder: the group (numbered from 1) that last used
    // it as the lower end of an edge, and its first such edge there.
    std::vector<std::size_t> edge_stamp_;
    std::vector<int> first_edge_at_;
    const std::shared_future<bool>* near_lines_ = nullptr;
};

std::vector<obj_file_reader::group> obj_assemble(std::vector<obj_chunk>& chunks, const obj_tuning& tuning,
                                                 float near_distance)
{
    obj_assembler assembler(chunks, tuning);
    // Declared after the assembler: a search still running when the assembly throws
    // ends before the positions it reads go.
    std::shared_future<bool> looking;
    // On one processor the search only takes turns with the assembly, and what it
    // finds spares little: when it finds two near lines, every group but one that
    // holds every line is searched again where its mesh is finished.
    if (near_distance > 0.0f && assembler.positions().size() >= tuning.positions_worth_a_search &&
        (tuning.search_on_one_processor || usable_hardware_threads() > 1)) {
        try {
            looking = std::async(std::launch::async, [&assembler, near_distance] {
                          return has_near_points(assembler.positions(), near_distance);
                      }).share();
        } catch (const std::system_error&) {
            // No thread to be had: each mesh is searched on its own.
        }
    }
    if (looking.valid()) assembler.set_near_lines(&looking);
    std::vector<obj_file_reader::group> groups = assembler.run();
    if (looking.valid()) {
        const bool near = looking.get();
        for (obj_file_reader::group& g : groups) {
            g.near_possible = near;
            g.near_found = near && g.vertices.size() == assembler.positions().size();
        }
    }
    return groups;
}

} // namespace obj_reader_detail

} // namespace pelarn
