// The undo record of one mesh edit. Built as a full snapshot of the three arrays when
// the outermost edit opens; set_diff then keeps only the records that differ from the
// arrays at the close. Undo and redo are the same exchange: the kept records always
// hold the values of the state that is not current.
//
// Beside the undo record it answers what the views need to know of an edit: whether
// it only moved vertices (then only the drawing records around those change). The
// selection flags are no part of the record; the snapshot keeps them until set_diff
// only to tell an edit that changed them.
#pragma once
#include <array>
#include <string>
#include <vector>

#include "core/memento.h"
#include "core/uv.h"
#include "core/vector.h"
#include "models/mesh_records.h"

namespace pelarn {

class material;
class polygon_mesh;

class polygon_mesh_elements_memento : public memento {
public:
    // Only what an undo must restore: nothing derived, nothing of the selection.
    struct vertex_record {
        int index;
        vector pos;
        vector orgpos;
        bool fix;
        pelarn::visibility visibility;
    };
    struct edge_record {
        int index;
        std::array<int, 2> vertex_indices;
    };
    struct face_record {
        int index;
        int angle_count;
        std::array<int, 4> vertex_indices;
        std::array<int, 4> edge_indices;
        std::array<uv, 4> uvs;
        pelarn::material* material;
    };

    // Takes the snapshot of the mesh's arrays.
    explicit polygon_mesh_elements_memento(polygon_mesh* mesh);

    void undo() override { swap(); }
    void redo() override { swap(); }
    std::string description() const override;

    // Reduces the snapshot to the changed records; true when any is kept. Once only.
    bool set_diff();
    void swap();
    // After set_diff: true when the edit changed a selection flag of a vertex, edge or
    // face (or the counts).
    bool selection_changed() const { return selection_changed_; }
    // After set_diff, while the kept records are those of the state that is not
    // current: true when the two states differ only in where vertices stand (their
    // positions and positions before deformation) and in which side of the mesh faces
    // a view (the back state, which views make again): no count, edge, face, fix or
    // hidden vertex. `moved` then gets, ascending, the vertices that differ in either,
    // and `back_states_differ` whether any differs in its back state.
    bool only_positions_differ(std::vector<int>& moved, bool& back_states_differ) const;

    void set_skip_orgpos_update(bool skip) { skip_orgpos_update_ = skip; }
    int saved_vertex_count() const { return saved_vertex_count_; }
    int saved_edge_count() const { return saved_edge_count_; }
    int saved_face_count() const { return saved_face_count_; }
    const std::vector<vertex_record>& vertex_records() const { return vertex_records_; }
    const std::vector<edge_record>& edge_records() const { return edge_records_; }
    const std::vector<face_record>& face_records() const { return face_records_; }

private:
    polygon_mesh* mesh_;
    std::vector<vertex_record> vertex_records_;
    std::vector<edge_record> edge_records_;
    std::vector<face_record> face_records_;
    int saved_vertex_count_;
    int saved_edge_count_;
    int saved_face_count_;
    // The selection flags of the vertices, edges and faces, in that order, until
    // set_diff.
    std::vector<unsigned char> selection_;
    bool selection_changed_ = false;
    bool diffed_ = false;
    bool skip_orgpos_update_ = false;
};

// The undo record of faces that lost their material when it left the document: the
// faces and the materials they had. Undo and redo exchange the kept materials with
// the faces' own; nothing else of the mesh is kept or made again but what the faces'
// materials feed.
class face_material_memento : public memento {
public:
    struct record {
        int face;
        pelarn::material* material;
    };

    face_material_memento(polygon_mesh* mesh, std::vector<record> records);

    void undo() override { swap(); }
    void redo() override { swap(); }
    std::string description() const override;

private:
    void swap();

    polygon_mesh* mesh_;
    std::vector<record> records_;
};

} // namespace pelarn
