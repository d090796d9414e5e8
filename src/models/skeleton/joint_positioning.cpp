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

// Inverse kinematics goes on past its falling steps when the end is still short of
// the target: a pass counts only when it brings the end nearer. The step grows after
// a good pass up to the whole remaining angle and halves after a bad one, which is
// undone; too small a step, a pass that turns nothing or the pass limit ends it.
constexpr int ik_refine_max_passes = 2000;
constexpr float ik_refine_max_factor = 10.0f;
constexpr float ik_refine_min_factor = 1.0f / 1024.0f;
constexpr float ik_refine_growth = 1.5f;
// Damping of the aim correction, as a part of the summed flexibility.
constexpr float ik_refine_damping = 0.05f;

// The solution of m x = b for a 3x3 matrix given by its rows, by Cramer's rule; b
// itself when the matrix is singular.
vector solve_3x3(const vector (&m)[3], const vector& b)
{
    const vector c0 = cross_product(m[1], m[2]);
    const float det = dot_product(m[0], c0);
    if (!(std::fabs(det) > 0.0f)) return b;
    const vector c1 = cross_product(m[2], m[0]);
    const vector c2 = cross_product(m[0], m[1]);
    // The inverse has the columns c0, c1, c2 over the determinant.
    return (c0 * b.x + c1 * b.y + c2 * b.z) / det;
}

// The angle in degrees between two unit vectors. From the sine and the cosine
// together: acos alone loses small angles to the rounding of the dot product near 1
// (in float nothing below about 0.02 degrees survives).
float angle_between_units(const vector& a, const vector& b)
{
    return to_degrees(std::atan2(cross_product(a, b).length(), dot_product(a, b)));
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

    // One pass: every chain joint turns about its own position towards `goal` by
    // `factor` tenths of the angle between the end and the goal seen from it, times
    // its flexibility; angles up to `min_angle` are left alone. Tells whether any joint
    // turned.
    const auto turn_pass = [&](const vector& goal, const vector& end, float factor, float min_angle) {
        // Every turn of a pass is taken from the positions at its start, so the result
        // does not depend on the order of the chain.
        bool any = false;
        for (int i = 0; i < n; ++i) {
            const joint* ji = chain[i];
            const vector p = ji->pos();
            const vector u = (goal - p).get_normalized();
            const vector v = (end - p).get_normalized();
            const float theta = angle_between_units(v, u);
            turns[i] = quaternion::identity();
            // An end or target on the joint itself gives no direction to turn in.
            if (theta > min_angle && !u.is_zero() && !v.is_zero() && ji->flexibility_ != 0.0f) {
                const float step = factor * (theta / ik_step_divisor) * ji->flexibility_;
                const vector axis = theta <= ik_max_angle ? cross_product(v, u).get_normalized() : vector::y_dir();
                turns[i] = quaternion::from_rotation(step, axis);
                any = true;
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
        return any;
    };

    // The first passes turn by a part of the angle that falls from a tenth to a
    // thousandth, so that the chain eases into its pose.
    for (int k = ik_max_passes; k >= 1; --k) {
        const vector end = pos();
        if ((end - target).length() < ik_distance_threshold) return;
        turn_pass(target, end, static_cast<float>(k) / ik_max_passes, ik_angle_threshold);
    }

    // The falling steps can run out short of a goal the chain reaches: when two or
    // more joints turn, a joint's turn moves the end across its line to the end, and
    // the errors along those lines (the bend must open or close) shrink only slowly.
    // So passes go on, each aiming at a corrected goal: the error e becomes y with
    // A y = e, A = the sum of flexibility times the projection across the line from
    // each joint to the end (what the turns do to an error, to first order), damped.
    // Here every angle counts: near a straight chain the end may still be well short
    // while each joint sees it less than the threshold off the target.
    vector end = pos();
    float error = (end - target).length();
    float factor = ik_refine_max_factor;
    // A pass towards the corrected goal that turns nothing or does not bring the end
    // nearer is tried once more towards the target itself before the step halves.
    bool corrected = true;
    std::vector<quaternion> saved(n);
    for (int pass = 0; pass < ik_refine_max_passes && error >= ik_distance_threshold &&
                       factor >= ik_refine_min_factor;
         ++pass) {
        vector a[3];
        float weight_sum = 0.0f;
        for (const joint* ji : chain) {
            const vector r = (end - ji->pos()).get_normalized();
            const float w = std::max(ji->flexibility_, 0.0f);
            if (r.is_zero() || w == 0.0f) continue;
            weight_sum += w;
            a[0] += (vector::x_dir() - r * r.x) * w;
            a[1] += (vector::y_dir() - r * r.y) * w;
            a[2] += (vector::z_dir() - r * r.z) * w;
        }
        const float damping = ik_refine_damping * weight_sum;
        a[0].x += damping;
        a[1].y += damping;
        a[2].z += damping;
        const vector aim = corrected ? end + solve_3x3(a, target - end) : target;

        for (int i = 0; i < n; ++i) saved[i] = chain[i]->transform_.rotation;
        if (!turn_pass(aim, end, factor, 0.0f)) {
            if (!corrected) break;
            corrected = false;
            continue;
        }
        const vector moved = pos();
        const float moved_error = (moved - target).length();
        if (moved_error < error) {
            end = moved;
            error = moved_error;
            factor = std::min(factor * ik_refine_growth, ik_refine_max_factor);
            corrected = true;
        } else {
            for (int i = 0; i < n; ++i) chain[i]->transform_.rotation = saved[i];
            if (!corrected) factor *= 0.5f;
            corrected = !corrected;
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
