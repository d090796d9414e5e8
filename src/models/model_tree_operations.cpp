/*
 * Edits the model tree and the document's data together. A new model joins the document first and
 * is linked beside its source afterwards; a deleted one is unlinked first and then taken out of
 * the document. Copying, deleting or dividing a selection opens an outer history group and calls
 * the single-model function for each model, whose own group nests inside. Those single-model
 * functions check their arguments before they change anything.
 */
#include "models/model_tree_operations.h"

#include <memory>
#include <set>
#include <stdexcept>

#include <boost/format.hpp>

#include "core/document.h"
#include "core/history.h"
#include "models/composable_model.h"
#include "models/dividable_model.h"
#include "models/model.h"
#include "models/root_model.h"
#include "util/error.h"

namespace pelarn {

namespace {

// Adds a fresh model to the document; the caller's ownership ends only when that worked.
model* add_to_document(model* fresh)
{
    std::unique_ptr<model> owned(fresh);
    document::instance().add_data(owned.get());
    return owned.release();
}

// A model without a parent is either loose or the root, so this also refuses the root.
void check_linked(const model* m, const char* message)
{
    if (!m->parent()) PELARN_THROW(std::invalid_argument, message);
}

// Everything that would make composing delete a model twice, or delete the receiver,
// is refused before anything changes.
void check_composable_list(const std::vector<model*>& models)
{
    // The set drops repeats: the list a, b, a leaves 2 entries against 3 models.
    const std::set<const model*> listed(models.begin(), models.end());
    if (listed.size() != models.size()) PELARN_THROW(std::invalid_argument, "the same model is given twice to compose");
    for (const model* m : models) {
        for (const model* a : m->ancestors()) {
            if (listed.count(a)) PELARN_THROW(std::invalid_argument, "a model cannot be composed with its descendant");
        }
    }
    // Starts at 1 because the first model stays where it is; the partners go through delete_model,
    // which needs a parent to unlink them from.
    for (std::size_t i = 1; i < models.size(); ++i) check_linked(models[i], "a composed model is not linked");
}

} // namespace

model* copy_subtree(model* m)
{
    if (!m) PELARN_THROW(std::invalid_argument, "null model");
    model* copy = add_to_document(m->clone());
    // The child copies are linked below the copy, not below m, so the child list being walked does
    // not change.
    for (model* child : m->children()) copy->add_child(copy_subtree(child));
    return copy;
}

model* copy_model(model* m)
{
    if (!m) PELARN_THROW(std::invalid_argument, "null model");
    if (m == model::root()) PELARN_THROW(std::invalid_argument, "root cannnot be copied");
    check_linked(m, "the copied model is not linked");
    history_grouping_scope group("copy one model");
    model* copy = copy_subtree(m);
    model* parent = m->parent();
    // The copy is still unlinked here, so m's index is unaffected by it: with m at 2 the copy goes
    // to 3.
    parent->insert_child(parent->child_index_of(m) + 1, copy);
    return copy;
}

void copy_selected_models()
{
    history_grouping_scope group("copy selected models");
    // copy_model takes the whole subtree, so a selected descendant listed as well would be copied
    // twice.
    for (model* m : model::selections_except_descendants()) {
        // A selected root leaves no other model of its tree in the list, so nothing is copied
        // then.
        if (m == model::root()) continue;
        model* copy = copy_model(m);
        m->set_select(false);
        copy->set_select(true);
    }
}

void delete_model(model* m)
{
    if (!m) PELARN_THROW(std::invalid_argument, "null model");
    if (m == model::root()) PELARN_THROW(std::invalid_argument, "root cannnot be deleted");
    check_linked(m, "the deleted model is not linked");
    history_grouping_scope group("delete one model");
    std::vector<model*> doomed = m->descendants();
    // Children must go before their parents, while x->parent() still holds: for descendants a, b,
    // c the order becomes c, b, a and then m.
    std::reverse(doomed.begin(), doomed.end());
    doomed.push_back(m);
    for (model* x : doomed) {
        x->parent()->remove_child(x);
        document::instance().remove_data(x);
    }
}

void delete_selected_models()
{
    history_grouping_scope group("delete selected models");
    for (model* m : model::selections_except_descendants()) {
        if (m != model::root()) delete_model(m);
    }
}

bool compose_models(const std::vector<model*>& models)
{
    if (models.empty()) PELARN_THROW(std::invalid_argument, "no model to compose");
    for (const model* m : models) {
        if (!m) PELARN_THROW(std::invalid_argument, "null model");
    }
    auto* first = dynamic_cast<composable_model*>(models.front());
    if (!first) return false;
    for (std::size_t i = 1; i < models.size(); ++i) {
        auto* partner = dynamic_cast<composable_model*>(models[i]);
        // Each partner is asked before the first compose call, so a refusal leaves the receiver
        // untouched. A repeat of the first model passes here and is reported by
        // check_composable_list instead.
        if (partner != first && !first->can_compose(partner)) return false;
    }
    check_composable_list(models);
    for (std::size_t i = 1; i < models.size(); ++i) first->compose(dynamic_cast<composable_model*>(models[i]));
    // A second loop, so that the tree stays whole until the last partner has been composed.
    for (std::size_t i = 1; i < models.size(); ++i) delete_model(models[i]);
    return true;
}

bool compose_selected_models()
{
    history_grouping_scope group("compose selected models");
    const std::vector<model*> selected = model::selections();
    // An empty selection counts as success, and so does a single composable model, for which both
    // loops have nothing to do.
    return selected.empty() || compose_models(selected);
}

model* divide_model(model* m)
{
    if (!m) PELARN_THROW(std::invalid_argument, "null model");
    history_grouping_scope group("divide one model");
    auto* face = dynamic_cast<dividable_model*>(m);
    if (!face) return nullptr;
    // Checked before divide, so that m is not split when there is no parent to hold the new part.
    check_linked(m, "the divided model is not linked");
    model* divided = face->divide();
    if (!divided) return nullptr;
    add_to_document(divided);
    model* parent = m->parent();
    parent->insert_child(parent->child_index_of(m) + 1, divided);
    return divided;
}

void divide_selected_models()
{
    history_grouping_scope group("divide selected models");
    // Takes selected descendants too, since each model is divided by itself. A model is deselected
    // even when nothing was split off.
    for (model* m : model::selections()) {
        divide_model(m);
        m->set_select(false);
    }
}

void move_model(model* m, model* parent, int index)
{
    if (!m || !parent) PELARN_THROW(std::invalid_argument, "null given");
    // Linking m below itself or its own subtree would cut a closed ring off the tree.
    if (parent == m || parent->is_descendant_of(m))
        PELARN_THROW(std::invalid_argument, "the target parent is a descendant of the moved model");
    if (!m->parent()) PELARN_THROW(std::invalid_argument, "the moved model is not linked or the root");
    // An index equal to the child count is valid and appends.
    if (index < 0 || index > parent->child_count()) PELARN_THROW(std::invalid_argument, "invalid child index");
    // The index counts positions before the move; taking m out first shifts the later
    // ones up by one.
    if (m->parent() == parent && parent->child_index_of(m) < index) --index;
    history_grouping_scope group((boost::format("move in model tree id:%d") % m->id()).str());
    // With children a, b, c, d, moving a to 2 lowers the index to 1; removal leaves b, c, d, and
    // the insertion gives b, a, c, d.
    m->parent()->remove_child(m);
    parent->insert_child(index, m);
}

void move_models(const std::vector<model*>& models, model* parent, int index)
{
    history_grouping_scope group("move of plural models in model tree");
    for (model* q : models) {
        move_model(q, parent, index);
        // Read back from the tree, because a move within one parent can shift positions: moving a
        // and b to 3 in a, b, c, d gives b, c, a, d, then index 3 again, and finally c, a, b, d.
        index = parent->child_index_of(q) + 1;
    }
}

void reset_matrix_of_selections()
{
    history_grouping_scope group("reset transform matrix");
    for (model* m : model::selections_except_descendants()) m->reset_matrix();
}

} // namespace pelarn
