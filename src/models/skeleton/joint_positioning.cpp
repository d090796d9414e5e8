// Placing joints by global points: set_pos, inverse kinematics and turning a joint
// towards its children. Each changes transforms directly; the caller's joint edit
// records the change and raises the events.
#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <vector>

#include "core/angle.h"
#include "models/skeleton/joint.h"
#include "util/error.h"

namespace pelarn {

namespace joint_positioning_detail {

// set_pos: shorter bones count as zero, and nearer angles as straight.
constexpr float set_pos_length_threshold = 0.0001f;
constexpr float set_pos_min_angle = 0.0001f;
constexpr float set_pos_max_angle = 179.9999f;
// move_by_ik and face_child: smaller turns are skipped; wider ones turn about a
// fixed axis, since the cross product no longer gives one.
constexpr float ik_angle_threshold = 0.01f;
constexpr float ik_max_angle = 179.99f;
// Each pass turns a joint by at most this part of its remaining angle.
constexpr float ik_step_divisor = 10.0f;

float angle_between_units(const vector& a, const vector& b)
{
    return to_degrees(std::acos(std::clamp(dot_product(a, b), -1.0f, 1.0f)));
}

} // namespace joint_positioning_detail

void joint::set_pos(const vector& target, pos_setting_type setting)
{
    using namespace joint_positioning_detail;
    if (!parent_) {
        transform_.translation = target;
        return;
    }
    if (setting == translate) {
        transform_.translation = parent_->total_matrix().get_inverted() * target;
        return;
    }

    // The current and the wanted bone in the parent's rotated frame, with the
    // parent's own scale applied.
    const matrix f = parent_->transform_.scale_matrix() * parent_->total_matrix().get_inverted();
    const vector c = f * pos();
    const vector t = f * target;
    const float lc = c.length();
    const float lt = t.length();
    if (lt < set_pos_length_threshold) {
        transform_.translation = vector();
        return;
    }
    if (lc < set_pos_length_threshold) {
        transform_.translation = t;
        return;
    }
    const vector a = c / lc;
    const vector b = t / lt;
    const float theta = angle_between_units(a, b);
    vector axis;
    if (theta < set_pos_min_angle || theta > set_pos_max_angle) {
        axis = cross_product(vector::y_dir(), a);
        if (axis.length() < set_pos_length_threshold)
            axis = vector::z_dir();
        else
            axis.normalize();
    } else {
        axis = cross_product(a, b).get_normalized();
    }
    const quaternion r = quaternion::from_rotation(theta, axis);
    parent_->transform_.rotation = (parent_->transform_.rotation * r).get_normalized();

    const float ratio = lt / lc;
    if (setting == rotate_scale)
        parent_->transform_.scale *= ratio;
    else
        transform_.translation *= ratio;
}

void joint::move_by_ik(const vector& target, int depth)
{
    using namespace joint_positioning_detail;
    const std::vector<joint*> all_ancestors = ancestors();
    const int count = static_cast<int>(all_ancestors.size());
    const int n = depth < 0 ? count : std::min(depth, count);
    if (n == 0) {
        // Without a chain the joint is placed directly; under a parent the target is
        // taken into the parent's frame so that the joint lands on it.
        set_pos(target, translate);
        return;
    }
    // Farthest first, down to the parent.
    const std::vector<joint*> chain(all_ancestors.end() - n, all_ancestors.end());
    std::vector<quaternion> turns(n);
    std::vector<quaternion> frames(n);
    std::vector<quaternion> inverse_frames(n);

    for (int k = ik_max_passes; k >= 1; --k) {
        const vector end = pos();
        if ((end - target).length() < ik_distance_threshold) break;
        // Every turn of a pass is taken from the positions at its start, so the result
        // does not depend on the order of the chain.
        for (int i = 0; i < n; ++i) {
            const joint* ji = chain[i];
            const vector p = ji->pos();
            const vector u = (target - p).get_normalized();
            const vector v = (end - p).get_normalized();
            const float theta = angle_between_units(v, u);
            turns[i] = quaternion::identity();
            // An end or target on the joint itself gives no direction to turn in.
            if (theta > ik_angle_threshold && !u.is_zero() && !v.is_zero()) {
                const float step = (static_cast<float>(k) / ik_max_passes) * (theta / ik_step_divisor) *
                                   ji->flexibility_;
                const vector axis = theta <= ik_max_angle ? cross_product(v, u).get_normalized() : vector::y_dir();
                turns[i] = quaternion::from_rotation(step, axis);
            }
            frames[i] = ji->parent_ ? ji->parent_->total_rotation() : quaternion::identity();
            inverse_frames[i] = frames[i].get_inverted();
        }
        for (int i = 0; i < n; ++i) {
            // No turn leaves the rotation exactly as it was, not rounded by the frames.
            if (turns[i] == quaternion::identity()) continue;
            joint* ji = chain[i];
            ji->transform_.rotation = inverse_frames[i] * turns[i] * frames[i] * ji->transform_.rotation;
        }
    }
}

void joint::face_child(int index)
{
    if (index < 0) {
        face_children();
        return;
    }
    if (index >= child_count()) PELARN_THROW(std::out_of_range, "invalid child index");
    turn_towards(transform_.scale_matrix() * children_[index]->transform_.translation);
}

void joint::face_children()
{
    if (children_.empty()) return;
    const matrix s = transform_.scale_matrix();
    vector sum;
    for (const joint* c : children_) sum += (s * c->transform_.translation).get_normalized();
    turn_towards(sum);
}

void joint::turn_towards(vector d)
{
    using namespace joint_positioning_detail;
    d.normalize();
    // A child on the joint itself, or children whose directions cancel, give no
    // direction to face: the orientation stays.
    if (d.is_zero()) return;
    const vector z = vector::z_dir();
    vector axis = cross_product(z, d).get_normalized();
    const float theta = angle_between_units(z, d);
    if (theta < ik_angle_threshold) return;
    if (theta > ik_max_angle) axis = vector::y_dir();
    const quaternion r = quaternion::from_rotation(theta, axis);
    const quaternion r_inv = r.get_inverted();
    const matrix s = transform_.scale_matrix();
    const vector inverse_scale(1.0f / transform_.scale.x, 1.0f / transform_.scale.y, 1.0f / transform_.scale.z);
    // The children keep their global places: their translations and rotations turn
    // back by what this joint turns.
    for (joint* c : children_) {
        const vector turned = r_inv.rotate(s * c->transform_.translation);
        c->transform_.translation =
            vector(turned.x * inverse_scale.x, turned.y * inverse_scale.y, turned.z * inverse_scale.z);
        c->transform_.rotation = r_inv * c->transform_.rotation;
    }
    transform_.rotation = (transform_.rotation * r).get_normalized();
}

} // namespace pelarn
