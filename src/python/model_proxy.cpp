/*
 * Forwards accessor calls to the model behind the accessor. Each call resolves that model anew
 * through real_model(), so this class caches no model pointer of its own. Methods that take
 * another accessor resolve that argument first, and the matrix setters pass their value through a
 * finiteness check before the model sees it. Results go back as raw pointers or values; turning
 * them into Python objects is left to the bindings.
 */
#include "python/model_proxy.h"

#include <cmath>
#include <stdexcept>

#include "models/model.h"
#include "util/error.h"
#include "models/model_tree_operations.h"

namespace pelarn::py {

namespace model_proxy_detail {

// A matrix with an infinite entry can still have a finite, large determinant; such a
// matrix is refused like a singular one, before anything changes.
const matrix& require_regular_values(const matrix& m)
{
    // isfinite is false for NaN as well as for both infinities, so one such entry among the 16 is
    // enough to refuse the matrix. pybind11 turns invalid_argument into ValueError.
    for (int i = 0; i < 16; ++i)
        if (!std::isfinite(m.data()[i])) PELARN_THROW(std::invalid_argument, "not a regular matrix");
    return m;
}

} // namespace model_proxy_detail

model_proxy::model_proxy(model* m) : document_data_proxy(m) {}

// The static_cast does no check of its own; it holds because the constructor accepts only a model
// pointer.
model* model_proxy::real_model() const { return static_cast<model*>(real_object()); }

// The qualification is needed: inside the class the plain name finds this member, which takes no
// argument and hides the free function.
void model_proxy::delete_model() const { pelarn::delete_model(real_model()); }

void model_proxy::move(const model_proxy& parent, int index) const
{
    // Resolved in its own statement because the order in which function arguments are evaluated is
    // unspecified; written inline, either dead accessor could be reported first.
    model* const target = parent.real_model();
    move_model(real_model(), target, index);
}

model* model_proxy::parent() const { return real_model()->parent(); }
model* model_proxy::prev_sibling() const { return real_model()->prev_sibling(); }
model* model_proxy::next_sibling() const { return real_model()->next_sibling(); }
std::vector<model*> model_proxy::children() const { return real_model()->children(); }
model* model_proxy::first_child() const { return real_model()->first_child(); }
model* model_proxy::last_child() const { return real_model()->last_child(); }

int model_proxy::child_index_of(const model_proxy& m) const
{
    // Since C++17 the object expression of a call is evaluated before its arguments, so resolving
    // m inline would check this accessor first and reverse the order.
    const model* const child = m.real_model();
    return real_model()->child_index_of(child);
}

int model_proxy::child_count() const { return real_model()->child_count(); }
model* model_proxy::next() const { return real_model()->next(); }
model* model_proxy::next_except_descendants() const { return real_model()->next_except_descendants(); }
model* model_proxy::next_selection() const { return real_model()->next_selection(); }
model* model_proxy::next_selection_except_descendants() const
{
    return real_model()->next_selection_except_descendants();
}

model* model_proxy::next_descendant(const model_proxy& des) const
{
    const model* const d = des.real_model();
    return real_model()->next_descendant(d);
}

model* model_proxy::prev() const { return real_model()->prev(); }
std::vector<model*> model_proxy::descendants() const { return real_model()->descendants(); }
std::vector<model*> model_proxy::ancestors() const { return real_model()->ancestors(); }

bool model_proxy::is_descendant_of(const model_proxy& m) const
{
    const model* const other = m.real_model();
    return real_model()->is_descendant_of(other);
}

bool model_proxy::is_ancestor_of(const model_proxy& m) const
{
    const model* const other = m.real_model();
    return real_model()->is_ancestor_of(other);
}

matrix model_proxy::globalization_matrix() const { return real_model()->globalization_matrix(); }
// Here the accessor is resolved before the matrix is checked, so a dead accessor is reported ahead
// of a bad matrix.
void model_proxy::set_globalization_matrix(const matrix& g) const { real_model()->set_globalization_matrix(model_proxy_detail::require_regular_values(g)); }
matrix model_proxy::localization_matrix() const { return real_model()->localization_matrix(); }
void model_proxy::set_localization_matrix(const matrix& l) const { real_model()->set_localization_matrix(model_proxy_detail::require_regular_values(l)); }
matrix model_proxy::transform_matrix() const { return real_model()->transform_matrix(); }
void model_proxy::set_transform_matrix(const matrix& t) const { real_model()->set_transform_matrix(model_proxy_detail::require_regular_values(t)); }
void model_proxy::reset_matrix() const { real_model()->reset_matrix(); }

bool model_proxy::visible() const { return real_model()->visible(); }
void model_proxy::set_visible(bool v) const { real_model()->set_visible(v); }
bool model_proxy::expand() const { return real_model()->expand(); }
void model_proxy::set_expand(bool e) const { real_model()->set_expand(e); }
bool model_proxy::ancestor_visible() const { return real_model()->ancestor_visible(); }
bool model_proxy::ancestor_select() const { return real_model()->ancestor_select(); }
void model_proxy::delete_selected_elements() const { real_model()->delete_selected_elements(); }

} // namespace pelarn::py
