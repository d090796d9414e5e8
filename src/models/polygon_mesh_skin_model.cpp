// The mesh's skin face: binding to a skeleton, the linear-blend deformation from
// orgpos into pos, its inverse that keeps orgpos in step when the deformed mesh is
// edited or moved, and the return of the skeleton to its pose at binding.
//
// Deformation: pos_i = L (sum_j w_j[i] T_j B_j^-1) G orgpos_i, with G and L the
// mesh's global and local matrices, T_j joint j's current total matrix and B_j its
// total matrix at binding. The weights are used as stored.
#include <memory>
#include <stdexcept>
#include <vector>

#include "core/history.h"
#include "models/polygon_mesh.h"
#include "models/skeleton/joint.h"
#include "models/skeleton/skeleton.h"
#include "models/skeleton/skeleton_elements.h"
#include "models/skin/skin_binder.h"
#include "models/skin/skin_table_memento.h"
#include "util/error.h"

namespace pelarn {

namespace polygon_mesh_skin_detail {

// The blend matrix of every joint, T_j B_j^-1, with the joint's weights.
struct joint_blend {
    matrix transform;
    const std::vector<float>* weights;
};

std::vector<joint_blend> joint_blends(const skeleton& s, const skin_table& table)
{
    std::vector<joint_blend> blends;
    const std::vector<joint*> joints = s.joints();
    const std::vector<trs_transform> totals = s.total_transforms();
    for (std::size_t i = 0; i < joints.size(); ++i) {
        const joint* j = joints[i];
        blends.push_back({totals[i].matrix() * table.bind_transform(j->id()).matrix().get_inverted(),
                          &table.weights(j->id())});
    }
    return blends;
}

// Clears skin_editing on every path out of a skin edit.
class skin_editing_scope {
public:
    explicit skin_editing_scope(bool& flag) : flag_(flag) { flag_ = true; }
    ~skin_editing_scope() { flag_ = false; }
    skin_editing_scope(const skin_editing_scope&) = delete;
    skin_editing_scope& operator=(const skin_editing_scope&) = delete;

private:
    bool& flag_;
};

} // namespace polygon_mesh_skin_detail

void polygon_mesh::deform()
{
    if (!bound_skeleton_) return;
    touch_drawing();
    const matrix global = globalization_matrix();
    const matrix local = localization_matrix();
    const std::size_t count = vertices_.size();
    for (vertex& v : vertices_) v.pos = vector();
    for (const auto& blend : polygon_mesh_skin_detail::joint_blends(*bound_skeleton_, skin_table_)) {
        const matrix m = local * blend.transform * global;
        const std::vector<float>& w = *blend.weights;
        const std::size_t n = std::min(count, w.size());
        for (std::size_t i = 0; i < n; ++i) {
            // Most vertices follow a few joints: the others add nothing.
            if (w[i] == 0.0f) continue;
            vertices_[i].pos += w[i] * (m * vertices_[i].orgpos);
        }
    }
    update_positions();
}

void polygon_mesh::update_skin_orgpos()
{
    if (!bound_skeleton_ || skin_editing_) return;
    // Vertices the table does not cover (an edit changed the count; the mesh is about
    // to be unbound) have no blend to invert.
    if (skin_table_.vertex_count() != vertex_count()) return;
    const std::vector<polygon_mesh_skin_detail::joint_blend> blends =
        polygon_mesh_skin_detail::joint_blends(*bound_skeleton_, skin_table_);
    const matrix global = globalization_matrix();
    const matrix local = localization_matrix();
    for (std::size_t i = 0; i < vertices_.size(); ++i) {
        matrix blend = matrix::zero();
        for (const auto& b : blends) {
            const float w = (*b.weights)[i];
            if (w != 0.0f) blend += w * b.transform;
        }
        // A vertex that no joint carries (all its weights 0) has no blend to undo:
        // it keeps its orgpos rather than taking a meaningless one.
        if (!blend.is_regular()) continue;
        vertices_[i].orgpos = local * (blend.get_inverted() * (global * vertices_[i].pos));
    }
}

void polygon_mesh::bind_skeleton(skin_binder& binder)
{
    if (!bound_skeleton_) PELARN_THROW(std::logic_error, "skeleton not set");
    const std::vector<joint*> joints = bound_skeleton_->joints();
    const joint_bones bones(joints);
    std::vector<float> weights(joints.size(), 0.0f);
    polygon_mesh_skin_detail::skin_editing_scope skin_edit(skin_editing_);
    begin_edit();
    try {
        const matrix global = globalization_matrix();
        for (std::size_t i = 0; i < vertices_.size(); ++i) {
            vertex& v = vertices_[i];
            v.orgpos = v.pos;
            binder.bind(global * v.pos, bones, weights);
            for (std::size_t k = 0; k < joints.size(); ++k)
                skin_table_.set_weight(static_cast<int>(i), joints[k]->id(), weights[k]);
        }
    } catch (...) {
        end_edit(true);
        throw;
    }
    end_edit(true);
}

void polygon_mesh::begin_skin_edit()
{
    skin_editing_ = true;
    try {
        begin_edit();
    } catch (...) {
        skin_editing_ = false;
        throw;
    }
}

void polygon_mesh::end_skin_edit()
{
    polygon_mesh_skin_detail::skin_editing_scope clear_after(skin_editing_);
    end_edit(true);
}

void polygon_mesh::update_joint_transforms()
{
    if (!bound_skeleton_) return;
    skeleton_elements edit(*bound_skeleton_);
    for (joint* j : edit.joints()) {
        const trs_transform initial = skin_table_.initial_transform(j->id());
        if (j->transform() != initial) j->set_transform(initial);
    }
}

void polygon_mesh::on_bound_skeleton_changed(pelarn::skeleton* previous)
{
    if (previous) previous->remove_bound_skin(this);
    // Undo and redo bring the table back through its own record.
    const bool reset_table = !history::instance().is_undoing_or_redoing();
    if (reset_table) {
        std::unique_ptr<skin_table_memento> memento(new skin_table_memento(skin_table_, *this));
        skin_table_.clear();
        if (bound_skeleton_) {
            skin_table_.resize(vertex_count());
            skin_table_.add_joints(*bound_skeleton_);
        }
        if (memento->changed() && is_in_document()) history::instance().add(memento.release());
    }
    if (bound_skeleton_) bound_skeleton_->add_bound_skin(this);
}

} // namespace pelarn
