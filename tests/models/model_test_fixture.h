// Shared pieces of the model tests: a fixture that starts every test from a new
// document with the root registered, a model kind with elements that composes and
// divides, and a canonical text of the whole tree.
#pragma once
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/document.h"
#include "core/history.h"
#include "models/composable_model.h"
#include "models/dividable_model.h"
#include "models/group_model.h"
#include "models/model.h"
#include "models/root_model.h"

namespace pelarn::test {

// A model whose elements are integers standing at the points (value, 0, 0) of its
// local space; composing appends the partner's elements, dividing takes the selected
// ones away. Element changes are recorded as snapshots.
class element_model : public model, public composable_model, public dividable_model {
public:
    PELARN_DECLARE_TYPE();

    element_model() = default;
    explicit element_model(std::vector<int> values);
    element_model(const element_model& other);

    model* clone() const override { return new element_model(*this); }

    const std::vector<int>& values() const { return values_; }

    bool has_elements() const override { return true; }
    void select_element(int element_id, bool value) override;
    bool is_element_selected(int element_id) const override;
    void select_all_elements(bool value, int element_kinds) override;
    void invert_element_selection(int element_kinds) override;
    void delete_selected_elements() override;
    vector selection_center(bool elements, int* count) const override;
    pelarn::bounding_box bounding_box() const override;

    bool can_compose(composable_model* other) override;
    void compose(composable_model* other) override;
    model* divide() override;

    // Makes can_compose refuse every partner.
    bool refuse_composing = false;
    int compose_calls = 0;

private:
    friend class element_snapshot;
    // Records the current elements, then replaces them.
    void change_elements(std::vector<int> values, std::vector<bool> selected);

    std::vector<int> values_;
    std::vector<bool> selected_;
};

// Starts every test from a new document (the root reset through the static-object
// registry, the history empty with room for long tests) and in model edit mode.
class model_test : public ::testing::Test {
protected:
    void SetUp() override { reset(); }
    void TearDown() override { reset(); }

    static void reset();

    static history& hist() { return history::instance(); }
    static document& doc() { return document::instance(); }
    static root_model* root() { return model::root(); }

    // A model in the document linked as the last child of `parent`, then given the
    // local matrix `local`.
    static group_model* add_group(const std::string& name, model* parent, const matrix& local = matrix());
    static element_model* add_elements(const std::string& name, model* parent, std::vector<int> values,
                                       const matrix& local = matrix());
};

// The tree as text: per model in depth-first order its depth, id, name, visibility and
// the exact bits of its local and global matrices, and the elements of element
// models; then the ids in the document, sorted.
std::string tree_dump();

// The names of m's children in order, joined by blanks.
std::string child_names(const model* m);

// The item name; the root's own `name` is its static-object name.
inline std::string item_name(const model* m)
{
    return m->document_data::name();
}

} // namespace pelarn::test
