/*
 * Keeps weights and transforms in three maps keyed by joint id, adding and removing an id in all
 * three together. A joint enters with its current local and total transforms; update_joints can
 * later recompute the totals from the stored locals, and normalize_weights brings weights back
 * into range after free writes. Access by id goes through one lookup that throws on an unknown id,
 * where the map's operator[] would insert one.
 */
#include "models/skin/skin_table.h"

#include <algorithm>
#include <new>
#include <stdexcept>

#include "models/skeleton/joint.h"
#include "models/skeleton/skeleton.h"
#include "util/error.h"

namespace pelarn {

namespace skin_table_detail {

// One body serves const and mutable callers: auto& takes on the constness of the map it is given.
template <class Map>
auto& find_in(Map& map, int joint_id)
{
    const auto found = map.find(joint_id);
    if (found == map.end()) PELARN_THROW(std::invalid_argument, "unknown joint");
    return found->second;
}

} // namespace skin_table_detail

void skin_table::resize(int vertex_count)
{
    if (vertex_count < 0) PELARN_THROW(std::invalid_argument, "negative size");
    vertex_count_ = vertex_count;
    try {
        // Added vertices start at 0 for every joint: growing from 2 to 4 vertices leaves vertices
        // 2 and 3 without a joint until weights are written or normalize_weights assigns them.
        for (auto& entry : joint_weights_) entry.second.resize(static_cast<std::size_t>(vertex_count), 0.0f);
    } catch (const std::bad_alloc&) {
        // Some lists may already have the new length: the table would break its rule.
        vertex_count_ = 0;
        clear();
        throw;
    }
}

void skin_table::clear()
{
    joint_weights_.clear();
    bind_transforms_.clear();
    initial_transforms_.clear();
}

void skin_table::add_joint(const joint& j)
{
    add_joint(j, j.total_transform());
}

void skin_table::add_joints(const skeleton& s)
{
    const std::vector<joint*> joints = s.joints();
    const std::vector<trs_transform> totals = s.total_transforms();
    // Pairs the two lists by index, so totals[i] has to belong to joints[i].
    for (std::size_t i = 0; i < joints.size(); ++i) add_joint(*joints[i], totals[i]);
}

void skin_table::add_joint(const joint& j, const trs_transform& total)
{
    if (has_joint(j.id())) PELARN_THROW(std::invalid_argument, "already added joint");
    // Read before the emplace, which makes the map non-empty. With 3 vertices the first joint gets
    // 1, 1, 1 and the next 0, 0, 0, so a later joint leaves every vertex's sum unchanged.
    const float fill = joint_weights_.empty() ? 1.0f : 0.0f;
    joint_weights_.emplace(j.id(), weight_list(static_cast<std::size_t>(vertex_count_), fill));
    initial_transforms_[j.id()] = j.transform();
    bind_transforms_[j.id()] = total;
}

void skin_table::remove_joint(const joint& j)
{
    // Called only for its throw, since erase would silently accept an unknown id.
    skin_table_detail::find_in(joint_weights_, j.id());
    joint_weights_.erase(j.id());
    bind_transforms_.erase(j.id());
    initial_transforms_.erase(j.id());
}

std::vector<int> skin_table::joint_ids() const
{
    std::vector<int> ids;
    ids.reserve(joint_weights_.size());
    for (const auto& entry : joint_weights_) ids.push_back(entry.first);
    return ids;
}

float skin_table::weight(int vertex, int joint_id) const
{
    return skin_table_detail::find_in(joint_weights_, joint_id)[static_cast<std::size_t>(vertex)];
}

void skin_table::set_weight(int vertex, int joint_id, float weight)
{
    skin_table_detail::find_in(joint_weights_, joint_id)[static_cast<std::size_t>(vertex)] = weight;
}

void skin_table::add_weight(int vertex, int joint_id, float amount)
{
    skin_table_detail::find_in(joint_weights_, joint_id)[static_cast<std::size_t>(vertex)] += amount;
}

skin_table::weight_list& skin_table::weights(int joint_id)
{
    return skin_table_detail::find_in(joint_weights_, joint_id);
}

const skin_table::weight_list& skin_table::weights(int joint_id) const
{
    return skin_table_detail::find_in(joint_weights_, joint_id);
}

trs_transform skin_table::initial_transform(int joint_id) const
{
    return skin_table_detail::find_in(initial_transforms_, joint_id);
}

void skin_table::set_initial_transform(int joint_id, const trs_transform& t)
{
    skin_table_detail::find_in(initial_transforms_, joint_id) = t;
}

trs_transform skin_table::bind_transform(int joint_id) const
{
    return skin_table_detail::find_in(bind_transforms_, joint_id);
}

void skin_table::set_bind_transform(int joint_id, const trs_transform& t)
{
    skin_table_detail::find_in(bind_transforms_, joint_id) = t;
}

void skin_table::set_bind_transform(const joint& j, const trs_transform& t)
{
    set_bind_transform(j.id(), t);
}

// Takes two passes because a vertex's sum must cover all joints before any of its weights is
// divided. Weights 1.5 and 0.25 clamp to 1 and 0.25, sum to 1.25 and end as 0.8 and 0.2.
void skin_table::normalize_weights()
{
    std::vector<float> sums(static_cast<std::size_t>(vertex_count_), 0.0f);
    for (auto& entry : joint_weights_) {
        weight_list& w = entry.second;
        for (int i = 0; i < vertex_count_; ++i) {
            // Clamping comes before summing so that negative weights cannot cancel positive ones:
            // -0.5 and 0.5 would sum to 0, but clamped they give 0 and 1.
            w[i] = std::clamp(w[i], 0.0f, 1.0f);
            sums[i] += w[i];
        }
    }
    // The map iterates in ascending id order, so this marks the smallest id. It lets a vertex with
    // sum 0 be assigned once, rather than getting 1 from every joint.
    bool first = true;
    for (auto& entry : joint_weights_) {
        weight_list& w = entry.second;
        for (int i = 0; i < vertex_count_; ++i) {
            if (sums[i] != 0.0f)
                w[i] /= sums[i];
            else if (first)
                w[i] = 1.0f;
        }
        first = false;
    }
}

void skin_table::update_joints(const skeleton& s)
{
    // Composed root first, as a joint's total transform is, so that a table read back
    // holds the very bind transforms that binding took from the joints.
    joint_totals bind_pose([this](const joint& j) { return initial_transform(j.id()); });
    for (const int id : joint_ids()) {
        const joint* j = s.find_joint(id);
        // An id the skeleton does not have keeps its previous bind transform.
        if (j) bind_transforms_[id] = bind_pose.of(*j);
    }
}

void skin_table::swap(skin_table& other)
{
    // The count travels with the maps, because the length of each weight list must match it.
    std::swap(vertex_count_, other.vertex_count_);
    joint_weights_.swap(other.joint_weights_);
    bind_transforms_.swap(other.bind_transforms_);
    initial_transforms_.swap(other.initial_transforms_);
}

bool operator==(const skin_table& a, const skin_table& b)
{
    // Weights compare exactly, without a tolerance, so even a rounding difference makes two tables
    // unequal.
    return a.vertex_count_ == b.vertex_count_ && a.joint_weights_ == b.joint_weights_ &&
           a.bind_transforms_ == b.bind_transforms_ && a.initial_transforms_ == b.initial_transforms_;
}

} // namespace pelarn
