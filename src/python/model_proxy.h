// The accessor of one model of the tree, base of the accessors of every model kind
// (root, group, camera, lights, meshes ...).
//
// Rule: like every item accessor it reaches its model only through the checked
// access of `document_data_proxy`; the accessor class guarantees the model's kind, so
// the cast after the check is not repeated. Arguments that are accessors are resolved
// before the accessor's own model, so a dead argument is reported first.
//
// Matrices and other document values go through the model's own setters, which refuse
// non-regular (and so non-finite) matrices before changing anything.
#pragma once
#include <vector>

#include "core/matrix.h"
#include "python/document_data_proxy.h"

namespace pelarn {
class model;
}

namespace pelarn::py {

class model_proxy : public document_data_proxy {
public:
    explicit model_proxy(model* m);

    model* real_model() const;

    void delete_model() const;
    void move(const model_proxy& parent, int index) const;

    model* parent() const;
    model* prev_sibling() const;
    model* next_sibling() const;
    std::vector<model*> children() const;
    model* first_child() const;
    model* last_child() const;
    int child_index_of(const model_proxy& m) const;
    int child_count() const;
    model* next() const;
    model* next_except_descendants() const;
    model* next_selection() const;
    model* next_selection_except_descendants() const;
    model* next_descendant(const model_proxy& des) const;
    model* prev() const;
    std::vector<model*> descendants() const;
    std::vector<model*> ancestors() const;
    bool is_descendant_of(const model_proxy& m) const;
    bool is_ancestor_of(const model_proxy& m) const;

    matrix globalization_matrix() const;
    void set_globalization_matrix(const matrix& g) const;
    matrix localization_matrix() const;
    void set_localization_matrix(const matrix& l) const;
    matrix transform_matrix() const;
    void set_transform_matrix(const matrix& t) const;
    void reset_matrix() const;

    bool visible() const;
    void set_visible(bool v) const;
    bool expand() const;
    void set_expand(bool e) const;
    bool ancestor_visible() const;
    bool ancestor_select() const;
    void delete_selected_elements() const;
};

} // namespace pelarn::py
