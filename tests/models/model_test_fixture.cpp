/*
 * Supplies the tests with a clean document, helpers that add models, and text dumps to compare
 * trees. Its element_model keeps whole numbers as elements, each standing for a point on the local
 * x axis, with a selection flag at the same index. Deleting, composing and dividing pass through
 * change_elements, which saves the old state for undo, replaces both lists and then announces the
 * change. Selection calls change the flags directly, without a record or an event.
 */
#include "models/model_test_fixture.h"

#include <algorithm>
#include <cstring>
#include <iomanip>
#include <sstream>

#include "core/memento.h"
#include "core/static_object_registry.h"
#include "models/model_edit_mode.h"

namespace pelarn::test {

PELARN_REGISTER_TYPE(element_model)

// Undo record of an element change: swaps the saved elements with the live ones.
class element_snapshot : public memento {
public:
    // Copies the lists as they are now, so the record has to be created before the change it is
    // meant to undo.
    explicit element_snapshot(element_model* owner)
        : owner_(owner), values_(owner->values_), selected_(owner->selected_)
    {
    }
    void undo() override { swap(); }
    void redo() override { swap(); }
    std::string description() const override { return "elements"; }

private:
    // One exchange serves both directions: after an undo the record holds the newer elements,
    // ready for the redo.
    void swap()
    {
        std::swap(values_, owner_->values_);
        std::swap(selected_, owner_->selected_);
    }

    // A plain pointer, so the model has to live as long as the record can still be undone or
    // redone.
    element_model* owner_;
    std::vector<int> values_;
    std::vector<bool> selected_;
};

// The size is read from the member values_, because the parameter has already been moved from at
// that point.
element_model::element_model(std::vector<int> values) : values_(std::move(values)), selected_(values_.size()) {}

// The bases are named because a hand-written copy constructor would otherwise default-construct
// them and lose the copied state.
element_model::element_model(const element_model& other)
    : model(other), composable_model(other), dividable_model(other), values_(other.values_),
      selected_(other.selected_)
{
}

// An id outside the list throws std::out_of_range; a negative one turns into a huge index in the
// cast and throws too.
void element_model::select_element(int element_id, bool value)
{
    selected_.at(static_cast<std::size_t>(element_id)) = value;
}

bool element_model::is_element_selected(int element_id) const
{
    return selected_.at(static_cast<std::size_t>(element_id));
}

void element_model::select_all_elements(bool value, int)
{
    std::fill(selected_.begin(), selected_.end(), value);
}

void element_model::invert_element_selection(int)
{
    selected_.flip();
}

void element_model::delete_selected_elements()
{
    std::vector<int> kept;
    for (std::size_t i = 0; i < values_.size(); ++i) {
        if (!selected_[i]) kept.push_back(values_[i]);
    }
    // Read before kept is moved from; the new flags need this length and start unselected.
    const std::size_t n = kept.size();
    change_elements(std::move(kept), std::vector<bool>(n));
}

// For the whole model this is its origin in global space, counted as one. For elements it is the
// mean of the selected global positions: 2 and 6 in an untransformed model give x = 4.
vector element_model::selection_center(bool elements, int* count) const
{
    const matrix g = globalization_matrix();
    if (!elements) {
        if (count) *count = 1;
        return g * vector();
    }
    vector sum;
    int n = 0;
    for (std::size_t i = 0; i < values_.size(); ++i) {
        if (!selected_[i]) continue;
        sum += g * vector(static_cast<float>(values_[i]), 0.0f, 0.0f);
        ++n;
    }
    if (count) *count = n;
    // With nothing selected the result is the zero vector and the count 0, which avoids a division
    // by zero.
    return n ? sum / static_cast<float>(n) : vector();
}

bounding_box element_model::bounding_box() const
{
    // Qualified because inside this method the plain name means the method itself. The box is in
    // local space, and an empty model returns it untouched.
    pelarn::bounding_box box;
    if (values_.empty()) return box;
    const auto [lo, hi] = std::minmax_element(values_.begin(), values_.end());
    box.min_x = static_cast<float>(*lo);
    box.max_x = static_cast<float>(*hi);
    return box;
}

bool element_model::can_compose(composable_model* other)
{
    return !refuse_composing && dynamic_cast<element_model*>(other) != nullptr;
}

// Expects a partner that can_compose has accepted, as the cast is not checked here. The values are
// appended unconverted, so {1, 2} and {5} become {1, 2, 5}, and the partner keeps its own.
void element_model::compose(composable_model* other)
{
    ++compose_calls;
    const auto* partner = dynamic_cast<element_model*>(other);
    std::vector<int> values = values_;
    values.insert(values.end(), partner->values_.begin(), partner->values_.end());
    std::vector<bool> selected = selected_;
    selected.insert(selected.end(), partner->selected_.begin(), partner->selected_.end());
    change_elements(std::move(values), std::move(selected));
}

// Moves the selected elements into a new model: {1, 2, 3} with 2 selected leaves {1, 3} here and
// returns {2}. Without a selection it returns null and changes nothing. The new model is not added
// to the document here.
model* element_model::divide()
{
    std::vector<int> taken;
    std::vector<int> kept;
    for (std::size_t i = 0; i < values_.size(); ++i) (selected_[i] ? taken : kept).push_back(values_[i]);
    if (taken.empty()) return nullptr;
    auto* divided = new element_model(*this);
    divided->values_ = std::move(taken);
    divided->selected_.assign(divided->values_.size(), false);
    const std::size_t n = kept.size();
    change_elements(std::move(kept), std::vector<bool>(n));
    return divided;
}

void element_model::change_elements(std::vector<int> values, std::vector<bool> selected)
{
    // The snapshot has to be taken before the lists are replaced. A model outside the document
    // leaves no record.
    if (is_in_document()) history::instance().add(new element_snapshot(this));
    values_ = std::move(values);
    selected_ = std::move(selected);
    raise_property_changed("element_structure");
}

// Groupings and suspensions left open by an earlier test are closed first. The history is cleared
// after the document and root have been reset, so none of these changes remains as an undo step.
void model_test::reset()
{
    static_object_registry& registry = static_object_registry::instance();
    // The root outlives a single test, so it is registered just the first time.
    if (!registry.find_static_object("root_model")) registry.add_static_object(model::root());
    model_edit_mode::set_source({});
    history& h = history::instance();
    h.end_all_groupings();
    while (h.is_suspended()) h.resume();
    document::instance().init();
    root()->set_select(false);
    root()->set_visible(true);
    root()->set_expand(true);
    h.clear();
    h.set_capacity(100000);
}

group_model* model_test::add_group(const std::string& name, model* parent, const matrix& local)
{
    auto* m = new group_model();
    m->set_name(name);
    // Has to come before add_child, which refuses a model that is not in the document.
    document::instance().add_data(m);
    parent->add_child(m);
    // Set after linking, because add_child converts the local matrix to keep the global placement;
    // set earlier, it would not end up as given.
    m->set_transform_matrix(local);
    return m;
}

element_model* model_test::add_elements(const std::string& name, model* parent, std::vector<int> values,
                                        const matrix& local)
{
    auto* m = new element_model(std::move(values));
    m->set_name(name);
    document::instance().add_data(m);
    parent->add_child(m);
    m->set_transform_matrix(local);
    return m;
}

namespace {

// Writes the bits of the floats in hexadecimal, so values that differ in the last place, or 0 and
// -0 (80000000), stay apart where decimal text or == could hide it.
void dump_bits(std::ostream& os, const matrix& m)
{
    for (int i = 0; i < 16; ++i) {
        std::uint32_t bits;
        std::memcpy(&bits, m.data() + i, sizeof bits);
        os << ' ' << std::hex << bits << std::dec;
    }
}

} // namespace

// One line per model in the tree, starting with its depth, then the ids in the document. A model
// that is not linked to the root shows up only among those ids.
std::string tree_dump()
{
    std::ostringstream os;
    for (const model* m : model::all()) {
        os << m->ancestors().size() << " id" << m->id() << ' ' << item_name(m) << (m->visible() ? " shown" : " hidden")
           << " local";
        dump_bits(os, m->transform_matrix());
        os << " global";
        dump_bits(os, m->globalization_matrix());
        if (const auto* e = dynamic_cast<const element_model*>(m)) {
            os << " elements";
            for (int v : e->values()) os << ' ' << v;
        }
        os << '\n';
    }
    std::vector<int> ids;
    for (const document_data* d : document::instance().data_list()) ids.push_back(d->id());
    // Sorted so that the order in which the document keeps its data does not affect the
    // comparison.
    std::sort(ids.begin(), ids.end());
    os << "document";
    for (int id : ids) os << ' ' << id;
    return os.str();
}

std::string child_names(const model* m)
{
    std::string text;
    for (const model* c : m->children()) text += (text.empty() ? "" : " ") + item_name(c);
    return text;
}

} // namespace pelarn::test
