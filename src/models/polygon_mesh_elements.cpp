#include "models/polygon_mesh_elements.h"

#include <stdexcept>

#include "models/polygon_mesh.h"
#include "util/error.h"

namespace pelarn {

polygon_mesh_elements::polygon_mesh_elements(polygon_mesh* mesh) : mesh_(mesh)
{
    if (!mesh) PELARN_THROW(std::invalid_argument, "null mesh");
    mesh_->begin_edit();
}

polygon_mesh_elements::~polygon_mesh_elements()
{
    try {
        release();
    } catch (...) {
        // A destructor must not throw; the edit level is closed before anything that
        // can fail (see polygon_mesh::end_edit), so nothing is left open.
    }
}

std::vector<vertex>& polygon_mesh_elements::vertices()
{
    if (!mesh_) PELARN_THROW(std::logic_error, "cleared!");
    return mesh_->vertices_;
}

skin_table& polygon_mesh_elements::skin_table()
{
    if (!mesh_) PELARN_THROW(std::logic_error, "cleared!");
    return mesh_->skin_table_;
}

std::vector<edge>& polygon_mesh_elements::edges()
{
    if (!mesh_) PELARN_THROW(std::logic_error, "cleared!");
    return mesh_->edges_;
}

std::vector<face>& polygon_mesh_elements::faces()
{
    if (!mesh_) PELARN_THROW(std::logic_error, "cleared!");
    return mesh_->faces_;
}

void polygon_mesh_elements::release()
{
    if (!mesh_) return;
    polygon_mesh* mesh = mesh_;
    mesh_ = nullptr;
    mesh->end_edit(record_);
}

} // namespace pelarn
