// The life management every sizer made by a script carries, and the four kinds of
// script-made sizer.
//
// Sizers are not windows: the toolkit tells nobody when it deletes one, and a new
// sizer belongs to nobody until a window or another sizer holds it. So a script
// sizer counts the accessors (Python objects) that refer to it and announces its
// own end on `destroyed`.
//
// Rule: a script sizer has exactly one owner at a time, and only that owner deletes
// it:
// - its accessors together, while nothing else holds it: the last one to go
//   deletes it (`unref`);
// - the parent sizer that lists it (`parent`), which deletes it with itself, on
//   `remove`, `replace` and `clear`;
// - the window whose sizer it is, which deletes it with itself or when another
//   sizer replaces it.
// A sizer that one owner holds cannot be handed to a second: the operations that
// would nest it or set it on a window ask `held` first. Nesting is tracked here
// because the toolkit keeps no link from a sizer to the sizer that lists it.
//
// A static box sizer's box is a window of its own parent and can die first (its
// parent window closed): the sizer then lays out as a plain box sizer instead of
// reaching for the missing box.
#pragma once
#include <boost/signals2/signal.hpp>
#include <wx/sizer.h>

namespace pelarn::py::gui {

class py_sizer_base {
public:
    py_sizer_base() = default;
    py_sizer_base(const py_sizer_base&) = delete;
    py_sizer_base& operator=(const py_sizer_base&) = delete;
    // Emits `destroyed`, then the signal goes and with it every slot.
    virtual ~py_sizer_base();

    boost::signals2::signal<void(py_sizer_base*)> destroyed;

    void ref() { ++count_; }
    // std::logic_error "invalid py_sizer_base::unref() call" at 0; at the last
    // reference deletes the sizer when nothing else holds it.
    void unref();
    int count() const { return count_; }

    // The toolkit sizer this is part of.
    wxSizer& sizer();
    const wxSizer& sizer() const;

    // The script sizer that lists this one as an item; null when none does.
    py_sizer_base* parent() const { return parent_; }
    void set_parent(py_sizer_base* parent) { parent_ = parent; }
    // True when a window holds this sizer as its own sizer.
    bool held_by_window() const;
    // Held by a parent sizer or by a window: someone other than the accessors will
    // delete it.
    bool held() const { return parent_ || held_by_window(); }
    // True when `other` is this sizer or lies anywhere below it.
    bool contains(const py_sizer_base* other) const;

    // Deletes `sizer` when it is a script sizer that nobody holds and no accessor
    // refers to: what a window does with the sizer it let go without deleting.
    static void release_if_unowned(wxSizer* sizer);

private:
    int count_ = 0;
    py_sizer_base* parent_ = nullptr;
};

// The script sizer behind an accessor's toolkit sizer; null for a sizer no script made.
py_sizer_base* script_sizer_of(wxSizer* sizer);

class py_box_sizer : public wxBoxSizer, public py_sizer_base {
public:
    explicit py_box_sizer(int orient) : wxBoxSizer(orient) {}
};

class py_static_box_sizer : public wxStaticBoxSizer, public py_sizer_base {
public:
    py_static_box_sizer(int orient, wxWindow* parent, const wxString& label)
        : wxStaticBoxSizer(orient, parent, label)
    {
    }

    wxSize CalcMin() override;
    void RepositionChildren(const wxSize& min_size) override;
    void ShowItems(bool show) override;
    bool AreAnyItemsShown() const override;
};

class py_grid_sizer : public wxGridSizer, public py_sizer_base {
public:
    py_grid_sizer(int rows, int cols, int vgap, int hgap) : wxGridSizer(rows, cols, vgap, hgap) {}
    py_grid_sizer(int cols, int vgap, int hgap) : wxGridSizer(cols, vgap, hgap) {}
};

class py_flex_grid_sizer : public wxFlexGridSizer, public py_sizer_base {
public:
    py_flex_grid_sizer(int rows, int cols, int vgap, int hgap) : wxFlexGridSizer(rows, cols, vgap, hgap) {}
    py_flex_grid_sizer(int cols, int vgap, int hgap) : wxFlexGridSizer(cols, vgap, hgap) {}
};

} // namespace pelarn::py::gui
