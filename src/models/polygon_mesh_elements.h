// The scoped form of a mesh edit: opens an edit of the mesh for its lifetime and gives
// mutable access to the arrays; release (or the destructor, also while an exception
// unwinds) closes the edit, recording what changed so far.
#pragma once
#include <vector>

#include "models/mesh_records.h"

namespace pelarn {

class polygon_mesh;
class skin_table;

class polygon_mesh_elements {
public:
    explicit polygon_mesh_elements(polygon_mesh* mesh);
    polygon_mesh_elements(const polygon_mesh_elements&) = delete;
    polygon_mesh_elements& operator=(const polygon_mesh_elements&) = delete;
    virtual ~polygon_mesh_elements();

    // Each raises std::logic_error "cleared!" after release.
    std::vector<vertex>& vertices();
    std::vector<edge>& edges();
    std::vector<face>& faces();
    pelarn::skin_table& skin_table();

    polygon_mesh* mesh() const { return mesh_; }
    // Passed to the mesh's end_edit by release; true from construction.
    void set_record(bool record) { record_ = record; }
    // Closes the edit once; later calls do nothing.
    void release();

private:
    polygon_mesh* mesh_;
    bool record_ = true;
};

} // namespace pelarn
