// The skinning data of one polygon mesh bound to a skeleton: for every joint of the
// skeleton, by joint id, one weight per vertex, the joint's local transform when the
// mesh was bound (its initial transform) and its total transform then (its bind
// transform). A plain value, owned by its mesh and empty while the mesh is unbound.
//
// The rule the operations keep: the three maps hold the same joint ids and every
// weight list has vertex_count entries. normalize_weights brings every vertex's
// weights into [0, 1] with a sum of 1; the single-weight writers check neither. A
// vertex index must be below vertex_count: that is the caller's duty (the table sits
// in the deformation's inner loop), and the mesh's reader checks what a file gives.
#pragma once
#include <map>
#include <vector>

#include "core/trs_transform.h"

namespace pelarn {

class joint;
class skeleton;

class skin_table {
public:
    using weight_list = std::vector<float>;

    skin_table() = default;
    virtual ~skin_table() = default;

    int vertex_count() const { return vertex_count_; }
    // std::invalid_argument "negative size" for a negative count.
    void resize(int vertex_count);
    // Empties the three maps; the vertex count stays.
    void clear();
    // The first joint added takes every vertex (weights 1), later ones none (0).
    void add_joint(const joint& j);
    // add_joint for every joint of the skeleton in its joint order, at one
    // composition a joint for the bind transforms.
    void add_joints(const skeleton& s);
    void remove_joint(const joint& j);
    bool has_joint(int joint_id) const { return joint_weights_.count(joint_id) != 0; }
    bool empty() const { return joint_weights_.empty(); }
    // Ascending.
    std::vector<int> joint_ids() const;

    // Lookups by id throw std::invalid_argument "unknown joint" for an id the table
    // does not hold; the setters never insert one.
    float weight(int vertex, int joint_id) const;
    void set_weight(int vertex, int joint_id, float weight);
    void add_weight(int vertex, int joint_id, float amount);
    weight_list& weights(int joint_id);
    const weight_list& weights(int joint_id) const;
    trs_transform initial_transform(int joint_id) const;
    void set_initial_transform(int joint_id, const trs_transform& t);
    trs_transform bind_transform(int joint_id) const;
    void set_bind_transform(int joint_id, const trs_transform& t);
    void set_bind_transform(const joint& j, const trs_transform& t);

    const std::map<int, weight_list>& joint_weights() const { return joint_weights_; }
    const std::map<int, trs_transform>& bind_transforms() const { return bind_transforms_; }
    const std::map<int, trs_transform>& initial_transforms() const { return initial_transforms_; }

    // Clamps every weight into [0, 1], then divides each vertex's weights by their
    // sum; a vertex whose weights are all 0 goes wholly to the smallest joint id.
    void normalize_weights();
    // Rebuilds every bind transform from the initial transforms along the joint's
    // parent chain in the skeleton: the pose the skeleton had at binding. "unknown
    // joint" for an ancestor the table lacks; the ids before it are rebuilt.
    void update_joints(const skeleton& s);
    void swap(skin_table& other);

    friend bool operator==(const skin_table& a, const skin_table& b);
    friend bool operator!=(const skin_table& a, const skin_table& b) { return !(a == b); }

private:
    void add_joint(const joint& j, const trs_transform& total);

    int vertex_count_ = 0;
    std::map<int, weight_list> joint_weights_;
    std::map<int, trs_transform> bind_transforms_;
    std::map<int, trs_transform> initial_transforms_;
};

} // namespace pelarn
