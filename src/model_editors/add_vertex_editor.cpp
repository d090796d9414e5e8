/*
 * Turns left clicks in element mode into a chain of vertices on one model. A press picks a target,
 * then goes to link_vertex when an element was hit or to add_vertex for a free point; both let the
 * model make the change and then store the outcome through set_linking_model and set_pos. The
 * shared linking_ pointer helps choose the next click's target, gates the rubber line in draw and
 * decides whose property_changed is followed. Keys, outside structure changes and removals from
 * the tree close the chain through end_chain.
 */
#include "model_editors/add_vertex_editor.h"

#include <wx/event.h>
#include <wx/intl.h>

#include "core/history.h"
#include "core/model_view_drawing.h"
#include "model_editors/handle_editing.h"
#include "model_editors/model_editor_manager.h"
#include "models/add_vertex_applyable.h"
#include "models/model.h"
#include "models/view/model_view_click_info.h"
#include "util/scoped_flag.h"

namespace pelarn {

PELARN_REGISTER_TYPE(add_vertex_editor)

namespace add_vertex_editor_detail {

constexpr float point_size = 5.0f;

bool ends_chain_key(int code)
{
    return code == WXK_RETURN || code == WXK_ESCAPE || code == WXK_SPACE;
}

} // namespace add_vertex_editor_detail

add_vertex_editor::add_vertex_editor()
{
    tree_connection_ = model::tree_changed.connect([this](const collection_changed_args<model*>& e) {
        for (const auto& change : e.changes())
            if (change.is_removal()) on_tree_changed(change.item);
    });
}

add_vertex_editor::~add_vertex_editor() = default;

wxString add_vertex_editor::title() const
{
    return _("Add and connect vertices");
}

wxString add_vertex_editor::help_text() const
{
    return _("LeftClick: Add a vertex, connect vertices and make edges and faces.  Right Click or Space key: End "
             "connection");
}

void add_vertex_editor::on_key_down(model_view&, wxKeyEvent& event)
{
    if (!add_vertex_editor_detail::ends_chain_key(event.GetKeyCode())) return;
    end_chain();
    // end_chain changes state only, so the views are asked to redraw for the rubber line to go.
    refresh_views_later();
}

void add_vertex_editor::on_left_down(model_view_click_info& info)
{
    model_editor_manager& manager = model_editor_manager::instance();
    if (manager.edit_mode() != edit_mode::elements) {
        end_chain();
        return;
    }
    // The target is the clicked model, else the chain's model while it is still selected, else the
    // main selection. A click on empty space thus continues the chain on a selected mesh.
    add_vertex_applyable* target = dynamic_cast<add_vertex_applyable*>(info.clicked);
    if (!target && linking_) {
        auto* m = dynamic_cast<model*>(linking_);
        if (m && m->select()) target = linking_;
    }
    if (!target) target = dynamic_cast<add_vertex_applyable*>(model::main_selection());
    // The old chain's model stops linking; the editor's own pointer changes only with
    // the step below, so without a target the rubber line stays until the chain ends.
    if (linking_ && linking_ != target) linking_->end_linking();
    if (!target || !info.view) return;
    if (info.element >= 0) {
        link_vertex(target, info.element, *info.view);
        return;
    }
    // Snapping moves new points only; a linked vertex keeps its own position.
    vector p = model_view::current_pos();
    if (manager.snapping()) p = manager.snap_to_grid(p);
    add_vertex(target, p, *info.view);
}

void add_vertex_editor::add_vertex(add_vertex_applyable* m, const vector& p, model_view& view)
{
    const history_grouping_scope group("add vertex");
    // Must be set before the model is changed: the structure event raised inside the call would
    // otherwise reach on_linking_model_changed and end the chain.
    const scoped_flag adding(adding_);
    const bool ok = m->add_vertex(p, view, make_edge_, make_face_);
    // A refusal drops the chain's model, while pos_ takes p either way.
    set_linking_model(ok ? m : nullptr);
    set_pos(p);
}

void add_vertex_editor::link_vertex(add_vertex_applyable* m, int id, model_view& view)
{
    const history_grouping_scope group("link vertices");
    const scoped_flag adding(adding_);
    const bool ok = m->link_vertex(id, view, make_edge_, make_face_);
    set_linking_model(ok ? m : nullptr);
    // The click gives an id and no position, so the point is read back from the model after the
    // link; a negative last vertex falls back to a default vector.
    const int k = m->last_vertex();
    auto* as_model = dynamic_cast<model*>(m);
    set_pos(k < 0 || !as_model ? vector() : as_model->element_position(k));
}

void add_vertex_editor::set_linking_model(add_vertex_applyable* m)
{
    if (m == linking_) return;
    // Needed for null, when no new connection is assigned over the old one.
    structure_connection_.disconnect();
    linking_ = m;
    if (auto* as_model = dynamic_cast<model*>(m))
        structure_connection_ = as_model->property_changed.connect(
            [this](const property_event_args& e) { on_linking_model_changed(e); });
}

void add_vertex_editor::end_chain()
{
    if (!linking_) return;
    linking_->end_linking();
    set_linking_model(nullptr);
}

void add_vertex_editor::on_linking_model_changed(const property_event_args& e)
{
    if (adding_ || !e.matches("element_structure")) return;
    end_chain();
}

void add_vertex_editor::on_tree_changed(model* removed)
{
    auto* chain_model = dynamic_cast<model*>(linking_);
    if (!chain_model || !removed) return;
    if (removed == chain_model || removed->is_ancestor_of(chain_model)) end_chain();
}

void add_vertex_editor::draw(model_view_drawing& d)
{
    model_view* view = d.view();
    if (!linking_ || !view) return;
    const vector cursor = model_view::cursor_pos();
    d.set_matrix(matrix());
    d.set_point_size(add_vertex_editor_detail::point_size);
    d.enable_lighting(false);
    d.set_layer(model_view_drawing::editor_layer);
    d.enable_depth_test(false);
    d.set_color(editor_drawing_color());
    d.set_drawn_element(nullptr, -1);
    d.begin(model_view_drawing::points);
    d.vertex(pos_);
    d.vertex(cursor);
    d.end();
    // Without edges the next click joins nothing, so only the two points are shown.
    if (!make_edge_) return;
    d.begin(model_view_drawing::lines);
    d.vertex(pos_);
    d.vertex(cursor);
    d.end();
}

} // namespace pelarn
