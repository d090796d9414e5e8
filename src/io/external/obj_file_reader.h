// Reads the text of a Wavefront OBJ file into the element arrays of one mesh per
// group, without touching the document, so that a file that fails half-way leaves
// nothing behind.
//
// The rule it keeps: vertex and texture numbers count over the whole file (OBJ
// numbering), groups only decide which mesh a face lands in; every reference is
// checked against the lines read so far before it is used.
//
// The choice that is not obvious: corners that name the same "v" line share one
// vertex of their group's mesh from the start, in order of first use. Giving each
// corner its own copy and welding the copies afterwards gives the same mesh, but
// makes the weld run over three times as many vertices. Polygons of more than four
// corners become a fan of quads (and a last triangle) from their first corner, which
// covers the whole of a convex polygon. The numbers of a large file are read on
// several threads, each over a stretch of whole lines. A large group is then put
// together on several threads as well, in passes over stretches of its faces: check
// the references and count the faces, count the vertices each stretch uses first,
// number them, fill the faces in place; meanwhile one more thread finds the edges
// of the faces to come, in corner order, by the "v" lines they join (unless the
// group is to be welded whole). The first use of a "v" line is the lowest corner
// number any stretch claims for it, so the numbering is that of one pass in file
// order, and the error reported is the first in the file.
// Groups too small for that (a file of many objects) are put together side by
// side instead, one group to a thread, each thread with its own record of the "v"
// lines its group has numbered; of several faulty groups the first in the file is
// the one reported.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "io/external/numbers_read_as_zero.h"
#include "models/mesh_records.h"

namespace pelarn {

class obj_file_reader {
public:
    // One "g" or "o" section of the file, or the part before the first one.
    struct group {
        std::string name;
        // False for the part before the first "g" and for a "g" without a name: the
        // mesh keeps the default name of a new mesh.
        bool named = false;
        std::vector<vertex> vertices;
        std::vector<face> faces;
        // False when the read was asked to look for near "v" lines and found none:
        // then no two vertices of this group are near either.
        bool near_possible = true;
        // True when the read found two near "v" lines and the group holds every "v"
        // line of the file: then two of its vertices are near.
        bool near_found = false;
        // A large group comes with its edges (as polygon_mesh::build_edges would
        // build them, the faces' edge indices set) and knows whether two of its faces
        // may stand on one vertex set (as has_duplicate_faces tells): both are found
        // beside the other passes. A small one leaves them to the caller, and so does
        // one with near_found, which the weld renumbers anyway (its repeat check then
        // says "possible").
        bool edges_built = false;
        std::vector<edge> edges;
        bool repeats_checked = false;
        bool repeats_possible = true;
    };

    // The groups that hold faces, in file order. std::runtime_error on a face of
    // fewer than three corners and on a reference to no "v" or "vt" line. With a
    // distance above 0, other threads look meanwhile for two "v" lines within that
    // distance of each other (see group::near_possible).
    // With `read_as_zero`, the "v" and "vt" lines that held a number the number rule
    // reads as 0 ("nan", "1e39", "1.5e") are noted in it; the line's other numbers
    // are read as written.
    static std::vector<group> read(std::string_view text, float near_distance = 0.0f,
                                   numbers_read_as_zero* read_as_zero = nullptr);
    // The same, with the text cut into `parts` stretches and the faces into
    // stretches of a few, put together on up to three threads, and small groups
    // side by side on up to three threads, whatever the size of the text: what a
    // large file gets, for a small one. The result is the same as read's.
    static std::vector<group> read_in_parts(std::string_view text, std::size_t parts, float near_distance = 0.0f,
                                            numbers_read_as_zero* read_as_zero = nullptr);
};

} // namespace pelarn
