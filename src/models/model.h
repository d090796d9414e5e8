// Every object of the scene: a document item that sits in one tree below the root,
// has a place in space given by its local matrix, and answers the virtual slots
// through which the model view draws and picks it, the editing tools select its
// elements, and the renderer and file formats find its extent.
#pragma once
#include <string>
#include <vector>

#include "core/document_data.h"
#include "core/event_args.h"
#include "core/lazy_signal.h"
#include "core/matrix.h"
#include "core/screen_point.h"
#include "core/vector.h"
#include "models/bounding_box.h"
#include "models/model_child_list.h"
#include "util/disconnector.h"

class wxImage;

namespace pelarn {

class model_view;
class model_view_drawing;
class model_view_light;
class root_model;
class selection_region;

class model : public document_data {
public:
    PELARN_DECLARE_TYPE();

    // Element-kind mask bits of the element slots.
    static constexpr int point_elements = 1;
    static constexpr int line_elements = 2;
    static constexpr int plane_elements = 4;

    model();
    // A free model standing where the source stands in global space: its local matrix
    // is the source's global matrix; no parent, siblings or children.
    model(const model& other);
    model& operator=(const model&) = delete;
    // Leaves no dangling link behind: the children become free and a model still
    // linked leaves its parent's children, both without events or records.
    ~model() override;

    // --- virtual slots ---
    model* clone() const override = 0;
    void serialize(document_serializer& s) override;
    // Makes the global matrix the identity; the descendants keep their places.
    virtual void reset_matrix();
    virtual void begin_edit();
    virtual void end_edit();
    virtual void draw(model_view_drawing& d);
    // Any of the out-parameters may be null.
    virtual bool hit_test(const screen_point& point, int range, int element_kinds, model_view& view, int* element_id,
                          int* layer, float* depth);
    virtual bool has_elements() const;
    virtual void select_element(int element_id, bool value);
    virtual bool is_element_selected(int element_id) const;
    virtual void select_all_elements(bool value, int element_kinds);
    virtual void select_elements_in_region(const selection_region& region, model_view& view, bool value,
                                           int element_kinds);
    virtual void invert_element_selection(int element_kinds);
    virtual vector element_position(int element_id) const;
    virtual void delete_selected_elements();
    // `count`, when given, receives how many items the centre stands for.
    virtual vector selection_center(bool elements, int* count) const;
    virtual pelarn::bounding_box bounding_box() const;
    virtual vector selection_normal(int* count) const;
    virtual wxImage icon() const;
    // The light this model gives the views when it is one, else null: every frame of
    // every view asks each model, and a cast through the class tree cost more than a
    // frame's drawing in a scene of many objects.
    virtual model_view_light* view_light() { return nullptr; }

    // --- tree links ---
    model* parent() const { return parent_; }
    model* prev_sibling() const { return prev_sibling_; }
    model* next_sibling() const { return next_sibling_; }
    model* first_child() const { return children_.empty() ? nullptr : children_.front(); }
    model* last_child() const { return children_.empty() ? nullptr : children_.back(); }
    std::vector<model*> children() const { return children_.to_vector(); }
    int child_count() const { return static_cast<int>(children_.size()); }
    // -1 when m is not a child of this model.
    int child_index_of(const model* m) const;
    // m is a proper ancestor of this model.
    bool is_descendant_of(const model* m) const;
    // This model is a proper ancestor of m.
    bool is_ancestor_of(const model* m) const;
    // Parent, its parent, ... up to the top.
    std::vector<model*> ancestors() const;
    // The subtree without this model, in depth-first order.
    std::vector<model*> descendants() const;

    // Walks in depth-first pre-order: a model, then its children's subtrees in order.
    model* next() const;
    model* next_except_descendants() const;
    model* prev() const;
    model* next_selection() const;
    model* next_selection_except_descendants() const;
    // The model after `des` in depth-first order within this model's subtree.
    model* next_descendant(const model* des) const;

    bool ancestor_visible() const;
    bool ancestor_select() const;

    // Links child as the index'th child, keeping its place in global space (undoable).
    void insert_child(int index, model* child);
    void add_child(model* child);
    // Unlinks a child, keeping its place in global space (undoable).
    void remove_child(model* child);

    // --- properties ---
    bool visible() const { return visible_; }
    void set_visible(const bool& visible);
    bool expand() const { return expand_; }
    // Not recorded: only the tree view's presentation.
    void set_expand(const bool& expand);

    matrix transform_matrix() const { return transform_matrix_; }
    void set_transform_matrix(const matrix& m);
    matrix globalization_matrix() const
    {
        if (parent_ && matrices_waiting_) refresh_stale_matrices();
        return globalization_matrix_;
    }
    void set_globalization_matrix(const matrix& g);
    matrix localization_matrix() const { return globalization_matrix().get_inverted(); }
    void set_localization_matrix(const matrix& l);

    bool is_being_edited() const { return being_edited_; }

    // --- class-wide ---
    // The one root, created on first use.
    static root_model* root();
    // Every model of the tree, root first, in depth-first order.
    static std::vector<model*> all();
    static int count();
    static model* first_selection();
    // `first_selection`, or the root when nothing is selected.
    static model* main_selection();
    static std::vector<model*> selections();
    // The selected models that have no selected ancestor.
    static std::vector<model*> selections_except_descendants();
    // Each model of `selections_except_descendants` followed by its descendants.
    static std::vector<model*> selections_with_descendants();

    // Fired when this model gains or loses a child; the sender is this model (model*).
    // Made on the first connection: most models are never listened to one by one.
    lazy_signal<void(const collection_changed_args<model*>&)> children_changed;
    // Fired after every insertion or removal of a child anywhere.
    static collection_signal<model*> tree_changed;
    // Every property event of every model, fired again.
    static property_signal model_property_changed;

protected:
    // Every model's events are heard first by `model_property_changed`.
    property_signal* class_property_signal() const override { return &model_property_changed; }

private:
    friend class model_child_memento;

    static void listen_to_document();
    // Works out the global matrices below every model linked to a free model since
    // the last refresh, then raises their events.
    static void refresh_stale_matrices();
    // Stores a local matrix without the regularity check: the conversions that keep a
    // model in place while it is linked or unlinked, and their undo, multiply regular
    // matrices, whose product only fails the check by rounding of tiny scales.
    // With `defer_below`, the matrices of this model and its subtree are left for the
    // next refresh (see insert_child).
    void apply_transform_matrix(const matrix& m, bool defer_below = false);
    void recompute_matrices();
    void update_own_matrices();
    void fire_children_changed(model* child, int new_index, int old_index);
    void unlink_silently();
    // Unlinks this model, the index'th child of its parent, without events or records.
    void unlink_at(std::size_t index);
    static void on_data_list_changed(const collection_changed_args<document_data*>& e);

    model* parent_ = nullptr;
    model* prev_sibling_ = nullptr;
    model* next_sibling_ = nullptr;
    model_child_list children_;
    bool visible_ = true;
    bool expand_ = true;
    bool being_edited_ = false;
    // This model was linked below a free model and its subtree's global matrices wait
    // for the next refresh.
    bool matrices_stale_ = false;
    matrix transform_matrix_;
    // The localization matrix is its inverse, worked out when asked: a document holds
    // many more models than any edit asks for this matrix.
    matrix globalization_matrix_;
    // Some model's `matrices_stale_` is set (a plain flag: models may outlive every
    // static object of their own source at exit).
    static bool matrices_waiting_;
};

// The union of the boxes of all models of the tree that have elements; six zeros when
// none has.
bounding_box bounding_box_of_models();

} // namespace pelarn
