#include "models/model.h"

#include <algorithm>
#include <stdexcept>
#include <unordered_set>

#include <wx/image.h>

#include "core/document.h"
#include "core/history.h"
#include "core/property_memento.h"
#include "io/document_serializer.h"
#include "models/model_child_memento.h"
#include "models/root_model.h"
#include "util/error.h"

namespace pelarn {

PELARN_REGISTER_ABSTRACT_TYPE(model)

namespace {

// The models whose `matrices_stale_` is set, in the order they were linked. Never
// destroyed: a model destroyed at exit still asks it.
std::vector<model*>& stale_links()
{
    static auto* const links = new std::vector<model*>();
    return *links;
}

// The model after m's subtree in depth-first order, staying inside top's subtree;
// null after the last one (and for top itself).
model* next_after_subtree(const model* m, const model* top)
{
    for (; m && m != top; m = m->parent()) {
        if (m->next_sibling()) return m->next_sibling();
    }
    return nullptr;
}

// Linking child below parent would make a cycle: parent is child or lies in child's
// subtree. Decided by walking up from parent and through child's subtree in turns,
// so the cost is that of the shorter walk: adding a leaf to a deep chain (a file
// read from the top) and adding a deep chain to a free model (a file read from the
// bottom) both cost a step or two.
bool would_make_cycle(const model* child, const model* parent)
{
    if (child == parent) return true;
    if (!child->first_child()) return false;
    const model* up = parent->parent();
    const model* down = child->first_child();
    while (up && down) {
        if (up == child || down == parent) return true;
        up = up->parent();
        down = child->next_descendant(down);
    }
    // One walk ended without meeting the other model; the other may still hold it
    // at its current step.
    return up == child || down == parent;
}

// The inverse of `global`, as get_inverted gives it. The last one worked out is
// kept and given again for a matrix with the very same bits: a parent given its
// children one after another (every group of a file being read) is inverted once,
// not once per child.
matrix inverse_of(const matrix& global)
{
    struct last_inversion {
        matrix global;
        matrix inverse = global.get_inverted();
    };
    // Per thread: a worker may ask for a model's matrices while the main thread links.
    thread_local last_inversion last;
    // Bitwise: a matrix differing only in the sign of a zero gets its own inverse.
    if (global != last.global) {
        last.inverse = global.get_inverted();
        last.global = global;
    }
    return last.inverse;
}

} // namespace

collection_signal<model*> model::tree_changed;
bool model::matrices_waiting_ = false;
property_signal model::model_property_changed;

model::model()
{
    listen_to_document();
}

model::model(const model& other)
    : document_data(other), visible_(other.visible_), expand_(other.expand_),
      transform_matrix_(other.globalization_matrix()), globalization_matrix_(other.globalization_matrix())
{
    listen_to_document();
}

model::~model()
{
    // The children keep their places as free models, which needs their true matrices;
    // and no waiting link may point to this model once it is gone.
    if (matrices_stale_ || !children_.empty()) refresh_stale_matrices();
    for (model* child : children_) {
        child->parent_ = nullptr;
        child->prev_sibling_ = nullptr;
        child->next_sibling_ = nullptr;
        // A free model's local matrix is its global one.
        child->transform_matrix_ = child->globalization_matrix_;
    }
    children_.clear();
    unlink_silently();
}

void model::listen_to_document()
{
    // One listener for all models, not one per model: the document announces a clear
    // as one event holding every item, which a listener per model would walk once
    // per model.
    static const bool document_listener_connected = [] {
        document::instance().data_list_changed.connect(&model::on_data_list_changed);
        return true;
    }();
    (void)document_listener_connected;
}

void model::on_data_list_changed(const collection_changed_args<document_data*>& e)
{
    std::vector<model*> removed;
    for (const auto& change : e.changes()) {
        if (!change.is_removal()) continue;
        model* m = dynamic_cast<model*>(change.item);
        if (m && m->parent_) removed.push_back(m);
    }
    if (removed.size() > 1) {
        // A clear removes every item at once. Unlinking each parent's children from
        // the last one back never moves the children after them, which keeps a clear
        // linear in the number of models however many children one parent has.
        const std::unordered_set<const model*> doomed(removed.begin(), removed.end());
        std::unordered_set<const model*> parents;
        std::vector<model*> ordered;
        ordered.reserve(removed.size());
        for (const model* m : removed) {
            if (!parents.insert(m->parent_).second) continue;
            const auto& siblings = m->parent_->children_;
            for (auto it = siblings.rbegin(); it != siblings.rend(); ++it) {
                if (doomed.count(*it)) ordered.push_back(*it);
            }
        }
        removed.swap(ordered);
    }
    // Each model is unlinked before the document deletes it.
    for (model* m : removed) {
        if (m->parent_) m->parent_->remove_child(m);
    }
}

// --- virtual slots with base behaviour ---

void model::serialize(document_serializer& s)
{
    s.property("visible", visible_, true);
    s.property("expand", expand_, true);
    if (s.is_serializing()) {
        s.write_property("matrix", globalization_matrix());
        auto children = s.write_reflist<model>("children");
        for (model* child : children_) children.add(child);
    } else {
        set_globalization_matrix(s.read_property("matrix", matrix()));
        auto children = s.read_reflist<model>("children");
        while (children.has_more()) {
            if (model* child = children.next()) add_child(child);
        }
    }
    document_data::serialize(s);
}

void model::reset_matrix()
{
    const matrix global = globalization_matrix();
    set_globalization_matrix(matrix());
    for (model* child : children()) child->set_transform_matrix(global * child->transform_matrix_);
}

void model::begin_edit()
{
    being_edited_ = true;
}

void model::end_edit()
{
    being_edited_ = false;
}

void model::draw(model_view_drawing&) {}

bool model::hit_test(const screen_point&, int, int, model_view&, int*, int*, float*)
{
    return false;
}

bool model::has_elements() const
{
    return false;
}

void model::select_element(int, bool) {}

bool model::is_element_selected(int) const
{
    return false;
}

void model::select_all_elements(bool, int) {}

void model::select_elements_in_region(const selection_region&, model_view&, bool, int) {}

void model::invert_element_selection(int) {}

vector model::element_position(int) const
{
    return vector();
}

void model::delete_selected_elements() {}

vector model::selection_center(bool, int* count) const
{
    if (count) *count = 0;
    return vector();
}

bounding_box model::bounding_box() const
{
    return pelarn::bounding_box();
}

vector model::selection_normal(int* count) const
{
    if (count) *count = 0;
    return vector();
}

wxImage model::icon() const
{
    return wxImage();
}

// --- tree queries ---

int model::child_index_of(const model* m) const
{
    return children_.index_of(m);
}

bool model::is_descendant_of(const model* m) const
{
    if (!m) return false;
    for (const model* a = parent_; a; a = a->parent_) {
        if (a == m) return true;
    }
    return false;
}

bool model::is_ancestor_of(const model* m) const
{
    return m && m->is_descendant_of(this);
}

std::vector<model*> model::ancestors() const
{
    std::vector<model*> list;
    for (model* a = parent_; a; a = a->parent_) list.push_back(a);
    return list;
}

std::vector<model*> model::descendants() const
{
    std::vector<model*> list;
    for (model* d = first_child(); d; d = next_descendant(d)) list.push_back(d);
    return list;
}

model* model::next() const
{
    return children_.empty() ? next_except_descendants() : children_.front();
}

model* model::next_except_descendants() const
{
    for (const model* m = this; m; m = m->parent_) {
        if (m->next_sibling_) return m->next_sibling_;
    }
    return nullptr;
}

model* model::prev() const
{
    if (!prev_sibling_) return parent_;
    model* m = prev_sibling_;
    while (!m->children_.empty()) m = m->children_.back();
    return m;
}

model* model::next_selection() const
{
    model* m = next();
    while (m && !m->select()) m = m->next();
    return m;
}

model* model::next_selection_except_descendants() const
{
    model* m = next_except_descendants();
    while (m && !m->select()) m = m->next();
    return m;
}

model* model::next_descendant(const model* des) const
{
    if (!des) PELARN_THROW(std::invalid_argument, "null descendant");
    if (!des->children_.empty()) return des->children_.front();
    for (const model* m = des; m && m != this; m = m->parent_) {
        if (m->next_sibling_) return m->next_sibling_;
    }
    return nullptr;
}

bool model::ancestor_visible() const
{
    for (const model* m = this; m; m = m->parent_) {
        if (!m->visible_) return false;
    }
    return true;
}

bool model::ancestor_select() const
{
    for (const model* m = this; m; m = m->parent_) {
        if (m->select()) return true;
    }
    return false;
}

// --- tree links ---

void model::insert_child(int index, model* child)
{
    if (index < 0 || index > child_count()) PELARN_THROW(std::out_of_range, "invalid index");
    if (!child) PELARN_THROW(std::invalid_argument, "null model");
    // A model with any parent is linked already, inside the tree or in a free
    // subtree; linking it twice would put it into two children lists.
    if (child->parent_ || child == root()) PELARN_THROW(std::invalid_argument, "already inserted model");
    if (would_make_cycle(child, this)) PELARN_THROW(std::invalid_argument, "this is a descendant of the given model");
    if (!child->is_in_document()) PELARN_THROW(std::invalid_argument, "a model not added to the document");

    const matrix free_matrix = child->transform_matrix_;
    const std::size_t at = static_cast<std::size_t>(index);
    child->parent_ = this;
    child->prev_sibling_ = index > 0 ? children_[at - 1] : nullptr;
    child->next_sibling_ = at < children_.size() ? children_[at] : nullptr;
    if (child->prev_sibling_) child->prev_sibling_->next_sibling_ = child;
    if (child->next_sibling_) child->next_sibling_->prev_sibling_ = child;
    children_.insert(at, child);

    // Keeps the child's place in global space. Below a free model (a file read from
    // the bottom up links every model to a parent that has none yet) the global
    // matrices of the child's subtree are worked out once, at the next refresh:
    // working them out at each link walks a chain once per level, as the rounding of
    // each new product changes every matrix below. Linked into the tree, the subtree
    // is worked out at once, where the child's global matrix changes (see
    // recompute_matrices).
    const bool below_free_model = !parent_ && this != root();
    if (!below_free_model) refresh_stale_matrices();
    child->apply_transform_matrix(inverse_of(globalization_matrix()) * free_matrix, below_free_model);
    if (is_in_document() && !history::instance().is_suspended())
        history::instance().add(new model_child_memento(child, this, index, true, free_matrix));
    fire_children_changed(child, index, -1);
}

void model::add_child(model* child)
{
    insert_child(child_count(), child);
}

void model::remove_child(model* child)
{
    const int index = child ? children_.index_of(child) : -1;
    if (index < 0) PELARN_THROW(std::invalid_argument, "not a child of this model");

    const matrix linked_matrix = child->transform_matrix_;
    refresh_stale_matrices();
    child->unlink_at(static_cast<std::size_t>(index));
    // Keeps the free model's place in global space.
    child->apply_transform_matrix(child->globalization_matrix_);
    if (is_in_document())
        history::instance().add(new model_child_memento(child, this, index, false, linked_matrix));
    fire_children_changed(child, -1, index);
}

void model::unlink_silently()
{
    if (parent_) unlink_at(static_cast<std::size_t>(parent_->children_.index_of(this)));
}

void model::unlink_at(std::size_t index)
{
    if (prev_sibling_) prev_sibling_->next_sibling_ = next_sibling_;
    if (next_sibling_) next_sibling_->prev_sibling_ = prev_sibling_;
    parent_->children_.erase(index);
    parent_ = nullptr;
    prev_sibling_ = nullptr;
    next_sibling_ = nullptr;
}

void model::fire_children_changed(model* child, int new_index, int old_index)
{
    // A file read links every model: no event is made when nobody would hear it.
    if (children_changed.empty() && tree_changed.empty()) return;
    const collection_changed_args<model*> e(this, {{child, new_index, old_index}});
    children_changed(e);
    tree_changed(e);
}

// --- properties ---

void model::set_visible(const bool& visible)
{
    set_property(this, visible_, visible, "visible", &model::visible, &model::set_visible);
}

void model::set_expand(const bool& expand)
{
    if (expand == expand_) return;
    expand_ = expand;
    raise_property_changed("expand", !expand, expand);
}

void model::set_transform_matrix(const matrix& m)
{
    if (m == transform_matrix_) return;
    if (!m.is_regular()) PELARN_THROW(std::invalid_argument, "not a regular matrix");
    apply_transform_matrix(m);
}

void model::apply_transform_matrix(const matrix& m, bool defer_below)
{
    if (m == transform_matrix_) return;
    // Waiting matrices first where the walk below could start from one. A free
    // model's matrix is always true; a waiting subtree below it is worked out again
    // at the next refresh, wherever this walk stops.
    if (!defer_below && parent_) refresh_stale_matrices();
    if (is_in_document() && !history::instance().is_suspended()) {
        // Made before the store, so the record keeps the old matrix.
        history::instance().add(new property_memento<model, matrix>(
            this, [](const model* o) { return o->transform_matrix(); },
            [](model* o, const matrix& v) { o->set_transform_matrix(v); }, property_text<model>("transform_matrix")));
    }
    const matrix old = transform_matrix_;
    transform_matrix_ = m;
    if (!defer_below) {
        recompute_matrices();
    } else if (!matrices_stale_) {
        matrices_stale_ = true;
        stale_links().push_back(this);
        matrices_waiting_ = true;
    }
    if (property_changes_heard()) raise_property_changed("transform_matrix", old, m);
}

void model::set_globalization_matrix(const matrix& g)
{
    if (!g.is_regular()) PELARN_THROW(std::invalid_argument, "not a regular matrix");
    set_transform_matrix(parent_ ? parent_->localization_matrix() * g : g);
}

void model::set_localization_matrix(const matrix& l)
{
    if (!l.is_regular()) PELARN_THROW(std::invalid_argument, "not a regular matrix");
    set_globalization_matrix(l.get_inverted());
}

void model::recompute_matrices()
{
    // A model whose global matrix comes out the same leaves every matrix below it as
    // it was, so its subtree is skipped: unlinking the top of a long chain (a close
    // unlinks every model) does not walk the rest of the chain.
    model* d = this;
    while (d) {
        const matrix before = d->globalization_matrix_;
        d->update_own_matrices();
        if (d->globalization_matrix_ != before && !d->children_.empty()) {
            d = d->children_.front();
            continue;
        }
        d = next_after_subtree(d, this);
    }
}

void model::refresh_stale_matrices()
{
    if (!matrices_waiting_) return;
    std::vector<model*> links;
    links.swap(stale_links());
    matrices_waiting_ = false;
    // The latest link first: it is never below an earlier one (a free model that has
    // a parent has had its matrices refreshed before anything is linked below it),
    // so each walk starts below a true matrix, and covers every earlier link inside
    // its subtree, which is then skipped. Every model is worked out once.
    std::vector<std::pair<model*, matrix>> changed;
    for (auto it = links.rbegin(); it != links.rend(); ++it) {
        model* top = *it;
        if (!top->matrices_stale_) continue;
        for (model* d = top; d; d = d->children_.empty() ? next_after_subtree(d, top) : d->children_.front()) {
            d->matrices_stale_ = false;
            const matrix before = d->globalization_matrix_;
            d->globalization_matrix_ =
                d->parent_ ? d->parent_->globalization_matrix_ * d->transform_matrix_ : d->transform_matrix_;
            if (d->globalization_matrix_ != before) changed.emplace_back(d, before);
        }
    }
    // Raised once every matrix is true, so a listener that asks another model for
    // its matrix gets the true one.
    for (const auto& [m, before] : changed) {
        if (!m->property_changes_heard()) continue;
        m->raise_property_changed("globalize_matrix", before, m->globalization_matrix_);
        if (m->property_changes_heard())
            m->raise_property_changed("localize_matrix", before.get_inverted(), m->localization_matrix());
    }
}

void model::update_own_matrices()
{
    const matrix old_global = globalization_matrix_;
    globalization_matrix_ = parent_ ? parent_->globalization_matrix_ * transform_matrix_ : transform_matrix_;
    if (globalization_matrix_ == old_global || !property_changes_heard()) return;
    raise_property_changed("globalize_matrix", old_global, globalization_matrix_);
    // Asked again: a listener of the first event may have connected another. The
    // inverses cost more than the event, so they are made only for a listener.
    if (property_changes_heard())
        raise_property_changed("localize_matrix", old_global.get_inverted(), localization_matrix());
}

// --- class-wide ---

root_model* model::root()
{
    static root_model* const the_root = new root_model();
    return the_root;
}

std::vector<model*> model::all()
{
    std::vector<model*> list;
    for (model* m = root(); m; m = m->next()) list.push_back(m);
    return list;
}

int model::count()
{
    int n = 0;
    for (model* m = root(); m; m = m->next()) ++n;
    return n;
}

model* model::first_selection()
{
    model* r = root();
    return r->select() ? r : r->next_selection();
}

model* model::main_selection()
{
    model* m = first_selection();
    return m ? m : root();
}

std::vector<model*> model::selections()
{
    std::vector<model*> list;
    for (model* m = first_selection(); m; m = m->next_selection()) list.push_back(m);
    return list;
}

std::vector<model*> model::selections_except_descendants()
{
    std::vector<model*> list;
    model* m = root();
    while (m) {
        if (m->select()) {
            list.push_back(m);
            m = m->next_except_descendants();
        } else {
            m = m->next();
        }
    }
    return list;
}

std::vector<model*> model::selections_with_descendants()
{
    std::vector<model*> list;
    for (model* m : selections_except_descendants()) {
        list.push_back(m);
        for (model* d = m->first_child(); d; d = m->next_descendant(d)) list.push_back(d);
    }
    return list;
}

bounding_box bounding_box_of_models()
{
    bounding_box box;
    bool first = true;
    for (model* m = model::root(); m; m = m->next()) {
        if (!m->has_elements()) continue;
        if (first) {
            box = m->bounding_box();
            first = false;
        } else {
            box.merge(m->bounding_box());
        }
    }
    return box;
}

} // namespace pelarn
