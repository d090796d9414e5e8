#include "models/mesh_subdivision.h"

#include <algorithm>
#include <cmath>

#include "models/mesh_normals.h"
#include "models/mesh_subdivision_quads.h"

// The phases that finish a run: the normals of the last level and its element records.

namespace pelarn {

void mesh_subdivision::add_normal_phases(int passes, float crease_angle_degrees, std::vector<phase>& phases)
{
    namespace steps = mesh_normal_steps;
    const level& parent = work_.levels[passes - 1];
    const level& last = work_.levels[passes];
    const int nv = counts_[passes - 1].vertices;
    const int ne = counts_[passes - 1].edges;
    const int nf = counts_[passes - 1].faces;
    const int new_vertices = counts_[passes].vertices;
    const int new_edges = counts_[passes].edges;
    const int parts = chunks_for(static_cast<std::size_t>(counts_[passes - 1].corners));
    const float crease_cos = steps::crease_cosine(crease_angle_degrees);

    phases.push_back({static_cast<std::size_t>(parts), [this, new_vertices, new_edges, parts](int c) {
                          const subdivision_range vr = subdivision_part(new_vertices, parts, c);
                          const subdivision_range er = subdivision_part(new_edges, parts, c);
                          std::fill(work_.vertex_normals.begin() + vr.begin, work_.vertex_normals.begin() + vr.end, vector());
                          std::fill(work_.vertex_on_crease.begin() + vr.begin, work_.vertex_on_crease.begin() + vr.end, 0);
                          std::fill(work_.edge_normals.begin() + er.begin, work_.edge_normals.begin() + er.end, vector());
                          std::fill(work_.edge_faces_seen.begin() + er.begin, work_.edge_faces_seen.begin() + er.end, 0);
                          std::fill(work_.edge_crease.begin() + er.begin, work_.edge_crease.begin() + er.end, 0);
                          for (int b = 0; b < subdivision_late_buckets; ++b) {
                              late_normal_vertex_[c * subdivision_late_buckets + b].clear();
                              late_normal_edge_[c * subdivision_late_buckets + b].clear();
                          }
                          crease_ends_[c].clear();
                          if (c == 0) {
                              for (int b = 0; b < subdivision_late_buckets; ++b) crease_ends_[parts + b].clear();
                          }
                      }});

    // The face normals, made unit length four at a time.
    phases.push_back({static_cast<std::size_t>(parts), [this, &parent, &last, nf, parts](int c) {
                          const subdivision_range fr = subdivision_part(nf, parts, c);
                          const vector* points = last.positions.data();
                          for_each_subdivision_quad(parent, fr.begin, fr.end,
                                                    [&](int, int s, int, int i, const subdivision_quad& quad) {
                                                        const auto& v = quad.vertex_indices;
                                                        work_.face_normals[s + i] = steps::face_cross_sum(
                                                            points[v[0]], points[v[1]], points[v[2]], &points[v[3]]);
                                                    });
                          const int q_begin = parent.corner_start[fr.begin];
                          const int q_end = parent.corner_start[fr.end];
                          steps::normalize_all(work_.face_normals.data() + q_begin, static_cast<std::size_t>(q_end - q_begin),
                                               steps::normalizing::unit);
                      }});

    // The sums at vertices and edges. Only the second face at an edge decides its crease.
    // The first chunk to reach an element follows from the last level's: its faces are
    // cut into the same chunks here. A face point and the spokes to it belong to one
    // face; an edge point and both halves of its edge are reached by the faces at the
    // edge; an old vertex by the faces at it. (A half that a chunk's faces do not touch
    // after all is only added late, still in chunk order.)
    phases.push_back({static_cast<std::size_t>(parts), [this, &parent, nv, ne, nf, parts, new_vertices, new_edges,
                                                        crease_cos](int c) {
                          const subdivision_range fr = subdivision_part(nf, parts, c);
                          auto* late_vertex = late_normal_vertex_.data() + c * subdivision_late_buckets;
                          auto* late_edge = late_normal_edge_.data() + c * subdivision_late_buckets;
                          const auto vertex_owner = [&](int x) {
                              if (parts == 1) return c;
                              if (x < nv) return vertex_first_.owner(x);
                              return x < nv + ne ? edge_first_.owner(x - nv) : c;
                          };
                          const auto edge_owner = [&](int j) {
                              if (parts == 1 || j >= 2 * ne) return c;
                              return edge_first_.owner(j < ne ? j : j - ne);
                          };
                          auto& creases = crease_ends_[c];
                          for_each_subdivision_quad(parent, fr.begin, fr.end, [&](int f, int s, int, int i,
                                                                                  const subdivision_quad& quad) {
                              const int q = s + i;
                              const vector& n = work_.face_normals[q];
                              // Corner k's edge runs to corner k + 1. `spoke_end` is the edge
                              // point at the end of a spoke to the face point, or -1 for a half
                              // of an old edge. Called with constant arguments, so that the quad
                              // stays in registers.
                              const auto add = [&](int vertex_index, int j, int spoke_end) __attribute__((always_inline)) {
                                  if (vertex_owner(vertex_index) == c)
                                      work_.vertex_normals[vertex_index] += n;
                                  else
                                      late_vertex[subdivision_bucket(vertex_index, new_vertices)].push_back(
                                          {vertex_index, q});
                                  // The edge's ends are looked up only where they are kept.
                                  const auto ends = [&] {
                                      return spoke_end >= 0 ? std::array<int, 2>{{spoke_end, nv + ne + f}}
                                                            : subdivision_half_ends(parent, j);
                                  };
                                  if (edge_owner(j) != c) {
                                      late_edge[subdivision_bucket(j, new_edges)].push_back({j, q, ends()});
                                      return;
                                  }
                                  if (work_.edge_faces_seen[j] == 1 && dot_product(n, work_.edge_normals[j]) < crease_cos) {
                                      work_.edge_crease[j] = 1;
                                      creases.push_back(ends());
                                  }
                                  work_.edge_normals[j] += n;
                                  if (work_.edge_faces_seen[j] < 2) ++work_.edge_faces_seen[j];
                              };
                              const auto& v = quad.vertex_indices;
                              const auto& e = quad.edge_indices;
                              add(v[0], e[0], -1);
                              add(v[1], e[1], v[1]);
                              add(v[2], e[2], v[3]);
                              add(v[3], e[3], -1);
                          });
                      }});

    // The later chunks' sums, a bucket of vertices or of edges per chunk (none on one chunk).
    if (parts > 1) phases.push_back({2 * subdivision_late_buckets, [this, parts, crease_cos](int c) {
                          if (c < subdivision_late_buckets) {
                              for (int p = 0; p < parts; ++p) {
                                  for (const late_sum& s : late_normal_vertex_[p * subdivision_late_buckets + c])
                                      work_.vertex_normals[s.element] += work_.face_normals[s.source];
                              }
                              return;
                          }
                          const int bucket = c - subdivision_late_buckets;
                          auto& creases = crease_ends_[parts + bucket];
                          for (int p = 0; p < parts; ++p) {
                              for (const late_edge_normal& s : late_normal_edge_[p * subdivision_late_buckets + bucket]) {
                                  const vector& n = work_.face_normals[s.quad];
                                  const int j = s.edge;
                                  if (work_.edge_faces_seen[j] == 1 && dot_product(n, work_.edge_normals[j]) < crease_cos) {
                                      work_.edge_crease[j] = 1;
                                      creases.push_back(s.ends);
                                  }
                                  work_.edge_normals[j] += n;
                                  if (work_.edge_faces_seen[j] < 2) ++work_.edge_faces_seen[j];
                              }
                          }
                      }});

    // The sums made unit length; the creases' ends marked.
    phases.push_back({static_cast<std::size_t>(parts), [this, new_vertices, new_edges, parts](int c) {
                          const subdivision_range vr = subdivision_part(new_vertices, parts, c);
                          const subdivision_range er = subdivision_part(new_edges, parts, c);
                          steps::normalize_all(work_.edge_normals.data() + er.begin, static_cast<std::size_t>(er.end - er.begin),
                                               steps::normalizing::edge_sum);
                          steps::normalize_all(work_.vertex_normals.data() + vr.begin,
                                               static_cast<std::size_t>(vr.end - vr.begin),
                                               steps::normalizing::vertex_sum);
                      }});
    phases.push_back({1, [this, parts](int) {
                          any_crease_ = false;
                          for (int p = 0; p < parts + subdivision_late_buckets; ++p) {
                              any_crease_ = any_crease_ || !crease_ends_[p].empty();
                              for (const auto& ends : crease_ends_[p]) {
                                  work_.vertex_on_crease[ends[0]] = 1;
                                  work_.vertex_on_crease[ends[1]] = 1;
                              }
                          }
                      }});
}

void mesh_subdivision::add_vertex_phase(std::vector<vertex>& vertices, int passes, std::vector<phase>& phases)
{
    // The vertices before the last pass; it writes their points, and the records of the
    // vertices it makes, itself.
    const int old_vertices = counts_[0].vertices;
    const int nv = counts_[passes - 1].vertices;
    const int parts = chunks_for(static_cast<std::size_t>(counts_[passes - 1].corners));
    const bool append = append_points_;
    const std::uint8_t* const hidden = work_.levels[passes - 1].hidden.data();
    phases.push_back({static_cast<std::size_t>(parts), [=, &vertices](int c) __attribute__((flatten)) {
        if (append) vertices.clear();
        const subdivision_range vr = subdivision_part(nv, parts, c);
        for (int i = vr.begin; i < std::min(vr.end, old_vertices); ++i) {
            vertex& v = append ? vertices.emplace_back((*old_vertices_)[i]) : (vertices[i] = (*old_vertices_)[i]);
            // The back state belongs to the view that asked, not to a display mesh.
            if (v.visibility == visibility::back) v.visibility = visibility::shown;
        }
        // Each newer vertex starts where the level that made it put it: level m made the
        // vertices from level m - 1's count to its own.
        for (int m = 1; m < passes; ++m) {
            const vector* made = work_.levels[m].positions.data();
            const int end = std::min(vr.end, counts_[m].vertices);
            for (int i = std::max(vr.begin, counts_[m - 1].vertices); i < end; ++i) {
                vertex& v = append ? vertices.emplace_back(made[i]) : (vertices[i] = vertex(made[i]));
                v.visibility = hidden[i] ? visibility::hidden : visibility::shown;
            }
        }
    }});
}

void mesh_subdivision::add_write_phase(display_elements& out, int passes, bool with_normals,
                                       std::vector<phase>& phases)
{
    const level& parent = work_.levels[passes - 1];
    const level& last = work_.levels[passes];
    const int old_vertices = counts_[0].vertices;
    const int old_edges = counts_[0].edges;
    const int parts = chunks_for(static_cast<std::size_t>(counts_[passes - 1].corners));
    const int ne = counts_[passes - 1].edges;
    const int nf = counts_[passes - 1].faces;
    const int new_vertices = counts_[passes].vertices;
    const bool with_uvs = !blank_uvs_;
    std::vector<vertex>& vertices = out.vertices;

    // Old vertices keep their records; every newer record is written whole.
    // Records are filled field by field where they lie: a record put together elsewhere
    // and copied in would be read back in wider pieces than it was written, which stalls.
    // Appending visits the records in index order: one chunk covers them all then. An
    // array that has its size already is written in place (the edge and face records
    // always are: sizing them wrote nothing).
    const bool one_thread = run_threads_ == 1;
    // Where the last pass wrote the vertex records (points_in_records_), they are done.
    const bool write_vertices = !points_in_records_;
    const bool append_vertices =
        write_vertices && one_thread && vertices.size() != static_cast<std::size_t>(new_vertices);
    const bool append_uvs =
        with_uvs && one_thread && out.face_uvs.size() != static_cast<std::size_t>(counts_[passes].faces);
    // With normals, each chunk notes the side edges it writes, per block of edges.
    if (with_normals) {
        const std::size_t lists = 3 * static_cast<std::size_t>(parts);
        if (side_lists_.size() < lists) side_lists_.resize(lists);
    }
    // Everything the pass calls is inlined into it: in a body this large the compiler left
    // a vector's append out of line, and a call per edge record doubled the edges' time.
    phases.push_back({static_cast<std::size_t>(parts), [=, &out, &vertices, &parent, &last](int c)
                                                           __attribute__((flatten)) {
        if (append_vertices) vertices.clear();
        if (append_uvs) out.face_uvs.clear();
        const subdivision_range vr = write_vertices ? subdivision_part(new_vertices, parts, c) : subdivision_range{0, 0};
        const vector* positions = last.positions.data();
        const vector* normals = work_.vertex_normals.data();
        for (int i = vr.begin; i < std::min(vr.end, old_vertices); ++i) {
            // Appended, a copy of a record that is already written: default construction
            // would clear it first, with a string instruction slow to start.
            vertex& v = append_vertices ? vertices.emplace_back((*old_vertices_)[i])
                                        : (vertices[i] = (*old_vertices_)[i]);
            // The back state belongs to the view that asked, not to a display mesh.
            if (v.visibility == visibility::back) v.visibility = visibility::shown;
            v.pos = positions[i];
            if (with_normals) {
                v.normal = normals[i];
                v.on_crease = work_.vertex_on_crease[i] != 0;
            }
        }
        // Each newer vertex starts where the level that made it put it: level m made the
        // vertices from level m - 1's count to its own.
        const std::uint8_t* hidden = last.hidden.data();
        for (int m = 1; m <= passes; ++m) {
            const vector* made = work_.levels[m].positions.data();
            const int end = std::min(vr.end, counts_[m].vertices);
            for (int i = std::max(vr.begin, counts_[m - 1].vertices); i < end; ++i) {
                // Appended, a record is built where it lies (pos and orgpos alike, the
                // rest blank) and only what differs is written again.
                vertex& v = append_vertices ? vertices.emplace_back(positions[i]) : vertices[i];
                if (!append_vertices) {
                    v.pos = positions[i];
                    v.select = false;
                    v.fix = false;
                }
                if (!append_vertices || made != positions) v.orgpos = made[i];
                if (with_normals || !append_vertices) v.normal = with_normals ? normals[i] : vector();
                if (with_normals || !append_vertices) v.on_crease = with_normals && work_.vertex_on_crease[i] != 0;
                v.visibility = hidden[i] ? visibility::hidden : visibility::shown;
            }
        }

        // Old edges keep their selection, and without normals their crease flags.
        const subdivision_range er = subdivision_part(ne, parts, c);
        const subdivision_range fr = subdivision_part(nf, parts, c);
        display_edge* const edge_records = out.edges.data();
        std::vector<int>* const sides = with_normals ? side_lists_.data() + 3 * c : nullptr;
        if (with_normals) {
            for (int b = 0; b < 3; ++b) sides[b].clear();
        }
        // Without a crease no vertex is on one: no edge's ends need looking up.
        const bool creased = with_normals && any_crease_;
        for_each_subdivision_edge(parent, er.begin, er.end, fr.begin, fr.end, [&](int j, int a, int b)
                                                                                   __attribute__((always_inline)) {
            display_edge& e = edge_records[j];
            e.vertex_indices = {{a, b}};
            const bool old = j < old_edges;
            e.select = old && (*old_edges_)[j].select;
            if (with_normals) {
                e.crease = work_.edge_crease[j] != 0;
                // The edges whose normals a corner normal reads: no crease, an end on one.
                if (creased && !e.crease && (work_.vertex_on_crease[a] != 0 || work_.vertex_on_crease[b] != 0))
                    sides[j < ne ? 0 : j < 2 * ne ? 1 : 2].push_back(j);
            } else {
                e.crease = old && (*old_edges_)[j].crease;
            }
        });

        display_face* const face_records = out.faces.data();
        uv centre;
        for_each_subdivision_quad(parent, fr.begin, fr.end, [&](int f, int s, int n, int i, const subdivision_quad& quad) {
            display_face& q = face_records[s + i];
            q.vertex_indices = quad.vertex_indices;
            q.edge_indices = quad.edge_indices;
            q.normal = with_normals ? work_.face_normals[s + i] : vector();
            q.angle_count = 4;
            q.select = false;
            q.material = parent.face_material[f];
            if (!with_uvs) {
                q.uv_select_bits = 0;
                return;
            }
            if (i == 0) centre = subdivision_centre_uv(parent, s, n);
            std::array<uv, 4>& uvs = append_uvs ? out.face_uvs.emplace_back() : out.face_uvs[s + i];
            q.uv_select_bits = put_subdivision_quad_uvs(parent, s, n, i, centre, uvs);
        });
    }});
    if (!with_normals) return;

    // The side edges in index order: the halves' blocks and the spokes' each in chunk order.
    phases.push_back({1, [this, &out, parts](int) {
                          std::size_t count = 0;
                          for (int l = 0; l < 3 * parts; ++l) count += side_lists_[l].size();
                          out.side_edges.resize(count);
                          out.side_edge_normals.resize(count);
                          std::size_t k = 0;
                          for (int b = 0; b < 3; ++b) {
                              for (int c = 0; c < parts; ++c) {
                                  for (const int j : side_lists_[3 * c + b]) {
                                      out.side_edges[k] = j;
                                      out.side_edge_normals[k] = work_.edge_normals[j];
                                      ++k;
                                  }
                              }
                          }
                      }});
}

} // namespace pelarn
