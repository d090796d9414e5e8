// A model that holds a forest of joints, the bones with which polygon meshes are
// posed. Meshes bind to one skeleton as its skins; the skeleton keeps the list of
// them, refuses every change of its joint hierarchy while one is bound, and makes
// every bound skin follow its joints after each edit.
//
// The rule every joint change follows: it runs between begin_joint_edit and
// end_joint_edit (usually through the skeleton_elements scope). The opening takes a
// deep copy of the whole forest; a recorded close hands that copy to the history as
// one skeleton_elements_memento, deforms the skins and raises "element_position",
// "element_property" and, when the hierarchy changed, "element_structure". Undo and
// redo exchange the forests, so a joint pointer taken before an undo belongs to the
// record afterwards: look joints up again by id.
//
// Joint positions are world positions; the model matrix never applies to them. When
// the model's global matrix changes, the skeleton moves its joints itself, as one
// joint edit of their own.
#pragma once
#include <map>
#include <unordered_map>
#include <vector>

#include "core/event_args.h"
#include "core/trs_transform.h"
#include "models/add_vertex_applyable.h"
#include "models/composable_model.h"
#include "models/dividable_model.h"
#include "models/element_movable.h"
#include "models/knife_applyable.h"
#include "models/model.h"
#include "util/disconnector.h"

namespace pelarn {

class joint;
class skeleton_elements_memento;
class skin_model;

class skeleton : public model,
                 public element_movable,
                 public add_vertex_applyable,
                 public knife_applyable,
                 public composable_model,
                 public dividable_model {
public:
    PELARN_DECLARE_TYPE();

    static constexpr float default_draw_joint_size = 100.0f;

    skeleton();
    // The model part, the four properties and copies of every root keeping their
    // ids (with default names); no bound skins, no open edit, no tool state.
    skeleton(const skeleton& other);
    skeleton& operator=(const skeleton&) = delete;
    ~skeleton() override;

    // --- model slots ---
    model* clone() const override;
    void serialize(document_serializer& s) override;
    // The joints keep their world positions.
    void reset_matrix() override;
    void begin_edit() override;
    void end_edit() override;
    void draw(model_view_drawing& d) override;
    bool hit_test(const screen_point& point, int range, int element_kinds, model_view& view, int* element_id,
                  int* layer, float* depth) override;
    bool has_elements() const override;
    void select_element(int joint_id, bool value) override;
    bool is_element_selected(int joint_id) const override;
    void select_all_elements(bool value, int element_kinds) override;
    void select_elements_in_region(const selection_region& region, model_view& view, bool value,
                                   int element_kinds) override;
    void invert_element_selection(int element_kinds) override;
    vector element_position(int joint_id) const override;
    void delete_selected_elements() override;
    vector selection_center(bool selected_only, int* count) const override;
    pelarn::bounding_box bounding_box() const override;
    wxImage icon() const override;

    // --- joints ---
    std::vector<joint*> joints() const { return joint_list_; }
    // The world transform of every joint, in the order of `joints`, each composed once
    // (joint_totals).
    std::vector<trs_transform> total_transforms() const;
    std::vector<joint*> roots() const { return roots_; }
    joint* find_joint(int joint_id) const;
    joint* first_selected_joint() const;
    int first_selected_joint_id() const;
    // Hands out the next joint id; std::overflow_error once INT_MAX is reached.
    int next_joint_id();
    // Destroys every joint; no undo record, no event.
    void clear_joints();
    // Rebuilds the joint list from the roots: each root followed by its descendants.
    void update_joint_list();

    // --- bound skins ---
    bool is_bound() const { return !bound_skin_places_.empty(); }
    std::vector<skin_model*> bound_skins() const;
    // Called by a mesh when its bound skeleton becomes, or stops being, this one.
    void add_bound_skin(skin_model* skin);
    void remove_bound_skin(skin_model* skin);
    // Unbinds every bound mesh in one history group.
    void unbind_all_skins();

    // --- the joint edit ---
    void begin_joint_edit();
    void end_joint_edit(bool record);
    bool is_joint_editing() const { return editing_; }
    // Every bound mesh follows the current joints.
    void deform_skins();
    void raise_element_events(bool structure, bool property);
    // Turns the joints (or the selected ones) towards their children, as one edit.
    void orient_joints(bool selected_only);

    // --- properties ---
    float draw_joint_size() const { return draw_joint_size_; }
    void set_draw_joint_size(const float& size);
    bool rotate_joints_in_moving() const { return rotate_joints_in_moving_; }
    void set_rotate_joints_in_moving(const bool& value);
    bool fix_child_joints() const { return fix_child_joints_; }
    void set_fix_child_joints(const bool& value);
    bool fix_bone_length() const { return fix_bone_length_; }
    void set_fix_bone_length(const bool& value);
    int highlighted_joint_id() const { return highlighted_joint_id_; }
    // Not an event: the painter's highlight shows at the next redraw.
    void set_highlighted_joint_id(int joint_id);

    // --- element_movable ---
    void begin_move() override;
    void move_elements(mover& m, bool selected_only) override;
    void end_move() override;

    // --- add_vertex_applyable (joints) ---
    bool link_vertex(int joint_id, model_view& view, bool make_edge, bool make_face) override;
    bool add_vertex(const vector& position, model_view& view, bool make_edge, bool make_face) override;
    int last_vertex() const override;
    void end_linking() override;

    // --- knife_applyable ---
    void apply_drag_knife(model_view& view, const std::vector<screen_point>& path) override;
    void apply_sequential_knife(model_view& view, int element_id, const screen_point& click) override;

    // --- composable_model, dividable_model ---
    bool can_compose(composable_model* other) override;
    void compose(composable_model* other) override;
    model* divide() override;

private:
    friend class skeleton_elements;
    friend class skeleton_elements_memento;

    void connect_listeners();
    void on_property_changed(property_event_args e);
    void read_joints(document_serializer& s);
    // Links each read joint below the joint its parent id names, in reading order,
    // refusing what add_child refuses.
    static void link_read_joints(const std::vector<joint*>& read, const std::vector<int>& parent_ids,
                                 const std::map<int, joint*>& by_id);
    void write_joints(document_serializer& s) const;
    // Forgets last_joint once it is no longer one of this skeleton's joints.
    void drop_stale_last_joint();
    // Shows a refusal in the model view; true when the skeleton is bound.
    bool refuse_when_bound(const char* message) const;

    float draw_joint_size_ = default_draw_joint_size;
    bool rotate_joints_in_moving_ = true;
    bool fix_child_joints_ = false;
    bool fix_bone_length_ = false;
    // Owned, each with its subtree.
    std::vector<joint*> roots_;
    // Not owning: every joint, parents before children.
    std::vector<joint*> joint_list_;
    // The joints of joint_list_ by id, rebuilt with it: a lookup per joint must not
    // walk the list.
    std::unordered_map<int, joint*> joint_by_id_;
    int next_id_ = 0;
    // Not owning, in binding order; null where a skin was taken out. The place of each
    // skin's first entry is kept beside, so unbinding a skin neither searches the list
    // nor moves the later skins: deleting many bound meshes costs each its own share.
    // Empty places at the end go at once; once they outnumber the skins, the list is
    // packed again.
    std::vector<skin_model*> bound_skins_;
    std::unordered_map<skin_model*, std::size_t> bound_skin_places_;
    // Set once a skin is added while already in the list: its later entry must then be
    // found when the first goes.
    bool bound_skin_repeated_ = false;
    // Set while the model part resets or reads the matrix, so the joints stay put.
    bool suppress_globalize_ = false;
    int highlighted_joint_id_ = -1;
    bool editing_ = false;
    // The open edit brackets the skins' records and its own in one history group.
    bool grouping_ = false;
    skeleton_elements_memento* edit_memento_ = nullptr;
    std::map<int, vector> move_start_positions_;
    // The joint the next added joint attaches to; never left pointing at a joint the
    // skeleton no longer holds.
    joint* last_joint_ = nullptr;
    disconnector connections_;
};

} // namespace pelarn
