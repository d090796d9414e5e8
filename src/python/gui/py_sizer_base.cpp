/*
 * Decides when a script sizer is deleted and crosses between its toolkit part and its counting
 * part. The last `unref` deletes the sizer only if no parent sizer or window holds it. A held one
 * outlives its accessors, and `release_if_unowned` makes the same test once a holder has let go.
 */
#include "python/gui/py_sizer_base.h"

#include <stdexcept>

#include <wx/statbox.h>
#include <wx/window.h>

#include "util/error.h"

namespace pelarn::py::gui {

py_sizer_base::~py_sizer_base()
{
    // Listeners may drop their links while they are told; the signal copes.
    destroyed(this);
}

void py_sizer_base::unref()
{
    if (count_ <= 0) PELARN_THROW(std::logic_error, "invalid py_sizer_base::unref() call");
    --count_;
    if (count_ == 0 && !held()) delete this;
}

// Must not be called from a `destroyed` listener: the derived object is gone by then, so the cast
// yields null.
wxSizer& py_sizer_base::sizer() { return *dynamic_cast<wxSizer*>(this); }

const wxSizer& py_sizer_base::sizer() const { return *dynamic_cast<const wxSizer*>(this); }

bool py_sizer_base::held_by_window() const
{
    const wxWindow* window = sizer().GetContainingWindow();
    // A nested sizer reports the same containing window as the root sizer, so only the window's
    // own sizer counts.
    return window && window->GetSizer() == &sizer();
}

bool py_sizer_base::contains(const py_sizer_base* other) const
{
    for (const py_sizer_base* s = other; s; s = s->parent_) {
        if (s == this) return true;
    }
    return false;
}

void py_sizer_base::release_if_unowned(wxSizer* sizer)
{
    py_sizer_base* base = script_sizer_of(sizer);
    if (base && base->count_ == 0 && !base->held()) delete base;
}

py_sizer_base* script_sizer_of(wxSizer* sizer) { return dynamic_cast<py_sizer_base*>(sizer); }

// Without its box (the box's parent window is gone) the sizer is a plain box sizer.

wxSize py_static_box_sizer::CalcMin() { return GetStaticBox() ? wxStaticBoxSizer::CalcMin() : wxBoxSizer::CalcMin(); }

void py_static_box_sizer::RepositionChildren(const wxSize& min_size)
{
    if (GetStaticBox())
        wxStaticBoxSizer::RepositionChildren(min_size);
    else
        wxBoxSizer::RepositionChildren(min_size);
}

void py_static_box_sizer::ShowItems(bool show)
{
    if (GetStaticBox())
        wxStaticBoxSizer::ShowItems(show);
    else
        wxBoxSizer::ShowItems(show);
}

// The box is asked for on every call, since it can die between two of them.
bool py_static_box_sizer::AreAnyItemsShown() const
{
    return GetStaticBox() ? wxStaticBoxSizer::AreAnyItemsShown() : wxBoxSizer::AreAnyItemsShown();
}

} // namespace pelarn::py::gui
