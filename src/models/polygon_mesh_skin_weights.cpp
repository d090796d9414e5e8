// The mesh's weight-painting face: one stroke is one mesh edit (one undo step); each
// drag step moves the weights of the vertices under the brush towards a per-vertex
// target and normalises the table. The deformation follows when the stroke ends.
#include <algorithm>
#include <cmath>
#include <vector>

#include "models/mesh_adjacency_graph.h"
#include "models/model_view_services.h"
#include "models/polygon_mesh.h"
#include "models/skeleton/skeleton.h"
#include "models/skin/skin_weight_brush.h"

namespace pelarn {

void polygon_mesh::set_current_joint(pelarn::skeleton* s, int joint_id)
{
    current_joint_ = s && s == bound_skeleton_ ? joint_id : -1;
}

void polygon_mesh::begin_paint(skin_weight_brush& painter)
{
    // A stroke left open by a painter that never ended it closes before the next.
    if (painting_joint_ >= 0) end_paint(painter);
    const int j = painter.target_joint_id;
    if (!skin_table_.has_joint(j)) return;
    begin_edit();
    painting_joint_ = j;
    const std::vector<float>& weights = skin_table_.weights(j);
    paint_records_.assign(vertices_.size(), {0.0f, 0.0f});
    for (std::size_t i = 0; i < paint_records_.size() && i < weights.size(); ++i) {
        const float start = weights[i];
        float target = 0.0f;
        if (painter.paint_type == skin_weight_paint_type::replace) target = painter.density;
        if (painter.paint_type == skin_weight_paint_type::add) target = start + painter.density;
        paint_records_[i] = {start, target};
    }
    if (painter.paint_type == skin_weight_paint_type::smooth) smooth_skin_weights(j);
}

void polygon_mesh::paint_weights(const skin_weight_paint_args& args)
{
    const skin_weight_brush& painter = args.painter;
    const int j = painter.target_joint_id;
    // The stroke's records belong to the joint it began on: a step for another joint
    // paints nothing, and the stroke still ends as one edit.
    if (painting_joint_ < 0 || j != painting_joint_ || !skin_table_.has_joint(j)) return;
    std::vector<float>& weights = skin_table_.weights(j);
    if (paint_records_.size() != vertices_.size() || weights.size() != vertices_.size()) return;

    if (args.hide_back) update_back_vertices(args.eye, args.view_direction, args.orthogonal);
    const matrix to_window = model_view_services::projection_view_matrix(args.view) * globalization_matrix();
    for (std::size_t i = 0; i < vertices_.size(); ++i) {
        const vertex& v = vertices_[i];
        if (v.visibility == visibility::hidden || (args.hide_back && v.visibility == visibility::back)) continue;
        const vector w = to_window * v.pos;
        const float d = static_cast<float>(painter.brush_weight(w.x, w.y));
        const float start = paint_records_[i].first;
        const float target = paint_records_[i].second;
        const float h = (1.0f - d) * start + d * target;
        // Within one stroke a weight only moves towards its target: the strongest
        // pass of the brush over the vertex decides how far.
        if (std::fabs(weights[i] - target) > std::fabs(h - target)) weights[i] = h;
    }
    skin_table_.normalize_weights();
    if (painter.paint_type == skin_weight_paint_type::smooth) smooth_skin_weights(j);
}

void polygon_mesh::end_paint(skin_weight_brush&)
{
    // Closed for the joint the stroke began on, whatever the painter targets now.
    if (painting_joint_ < 0) return;
    painting_joint_ = -1;
    paint_records_.clear();
    end_edit(true);
}

void polygon_mesh::smooth_skin_weights(int joint_id)
{
    if (!skin_table_.has_joint(joint_id) || paint_records_.size() != vertices_.size()) return;
    const std::vector<float>& weights = skin_table_.weights(joint_id);
    if (weights.size() != vertices_.size()) return;
    const vertex_graph graph(this);
    std::vector<float> sums(vertices_.size(), 0.0f);
    for (const mesh_graph_node& node : graph.nodes()) {
        for (const mesh_graph_link& link : node.links) sums[link.neighbour->index] += weights[node.index];
    }
    for (const mesh_graph_node& node : graph.nodes()) {
        // A vertex without edges has no neighbours to take a mean of; its target
        // would be 0 / 0, which the painting step never applies: keep its weight.
        paint_records_[node.index].second =
            node.links.empty() ? weights[node.index] : sums[node.index] / static_cast<float>(node.links.size());
    }
}

} // namespace pelarn
