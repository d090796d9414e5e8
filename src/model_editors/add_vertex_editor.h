// The tool that builds geometry point by point: in element mode each left click adds a
// vertex at the clicked spot (or takes the clicked point of the model), joined to the
// previous point of the chain by an edge and, where the model closes one, a face. A
// right click, Enter, Escape or Space ends the chain. Each click is one history group,
// "add vertex" or "link vertices"; the model does the geometry through its
// add_vertex_applyable face and may refuse (a skinned mesh).
//
// The chain's model is held as a plain pointer, so the editor must never outlive the
// model's place in the tree: it ends the chain when the model changes its structure
// from outside (an undo), and when the model or any ancestor of it leaves the tree
// (a deleted group takes its meshes with it without reporting them one by one).
#pragma once
#include <boost/signals2/connection.hpp>

#include "core/vector.h"
#include "model_editors/model_editor.h"

namespace pelarn {

class add_vertex_applyable;
class model;

class add_vertex_editor : public model_editor {
public:
    PELARN_DECLARE_TYPE();

    add_vertex_editor();
    ~add_vertex_editor() override;

    std::string name() const override { return "add_vertex_editor"; }
    wxString title() const override;
    wxString help_text() const override;
    bool takes_empty_clicks() const override { return true; }
    bool tracks_mouse() const override { return linking_ != nullptr; }

    void deactivate() override { end_chain(); }
    void on_left_down(model_view_click_info& info) override;
    void on_right_click(model_view&) override { end_chain(); }
    void on_key_down(model_view& view, wxKeyEvent& event) override;
    void draw(model_view_drawing& d) override;

    vector pos() const { return pos_; }
    void set_pos(const vector& v) { set_property(pos_, v, "pos"); }
    bool make_edge() const { return make_edge_; }
    void set_make_edge(const bool& v) { set_property(make_edge_, v, "make_edge"); }
    bool make_face() const { return make_face_; }
    void set_make_face(const bool& v) { set_property(make_face_, v, "make_face"); }

    // The model of the open chain; null when none is open.
    add_vertex_applyable* linking_target() const { return linking_; }

    // One "add vertex" step: a point at the global position p.
    void add_vertex(add_vertex_applyable* m, const vector& p, model_view& view);
    // One "link vertices" step: the model's element `id` joins the chain.
    void link_vertex(add_vertex_applyable* m, int id, model_view& view);
    void set_linking_model(add_vertex_applyable* m);
    void end_chain();

private:
    void on_linking_model_changed(const property_event_args& e);
    void on_tree_changed(model* removed);

    vector pos_;
    bool make_edge_ = true;
    bool make_face_ = true;
    // Set while the editor itself changes the chain's model, whose structure event
    // must not end the chain it is extending.
    bool adding_ = false;
    add_vertex_applyable* linking_ = nullptr;
    boost::signals2::scoped_connection structure_connection_;
    boost::signals2::scoped_connection tree_connection_;
};

} // namespace pelarn
