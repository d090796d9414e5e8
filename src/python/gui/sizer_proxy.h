// The accessor of a sizer made by a script, behind the Python class `sizer` and its
// four kinds, and the layout operations scripts call on it.
//
// Rule: an accessor refers to a live script sizer or to nothing. While it refers to
// one it holds one unit of the sizer's count and a link to its `destroyed` signal;
// the toolkit deleting the sizer empties every accessor, and `real_sizer` then
// raises "the real sizer of the proxy has been deleted!".
//
// The operations keep the one-owner rule of py_sizer_base.h, which the toolkit does
// not check: a window already in a sizer, a sizer that a sizer or a window already
// holds, and a sizer put inside itself or inside one of its own items are refused
// with std::invalid_argument (ValueError) before anything changes. Indices are
// checked before the toolkit sees them (its own checks are debug asserts). Item flags
// are the script's: when the toolkit finds them inconsistent, the item is taken out
// again and the toolkit's complaint comes back as std::invalid_argument.
//
// Windows arrive as toolkit windows that the caller took through the window
// accessor's checked access.
#pragma once
#include <boost/signals2/connection.hpp>
#include <wx/gdicmn.h>

class wxSizer;
class wxWindow;
class wxString;

namespace pelarn::py::gui {

class py_sizer_base;

class sizer_proxy {
public:
    explicit sizer_proxy(wxSizer* sizer);
    sizer_proxy(const sizer_proxy& other);
    sizer_proxy& operator=(const sizer_proxy& other);
    virtual ~sizer_proxy();

    // Lets go of the current sizer (which may delete it) and takes `sizer` (null allowed).
    void reset(wxSizer* sizer);
    // std::logic_error "the real sizer of the proxy has been deleted!" once it is gone.
    wxSizer* real_sizer() const;
    py_sizer_base& real_script_sizer() const;
    bool is_alive() const { return sizer_ != nullptr; }

    // What a window's set_sizer may take: std::invalid_argument when another sizer or
    // another window holds the sizer already.
    wxSizer* sizer_for_window(wxWindow* window) const;

    void insert_window(int index, wxWindow* window, int proportion, int flag, int border) const;
    void insert_sizer(int index, const sizer_proxy& sizer, int proportion, int flag, int border) const;
    void insert_space(int index, int width, int height, int proportion, int flag, int border) const;
    // The item count: where `add` inserts.
    int item_count() const;

    void clear(bool delete_windows) const;
    bool detach(wxWindow* window) const;
    bool detach(const sizer_proxy& sizer) const;
    bool detach(int index) const;
    bool remove(const sizer_proxy& sizer) const;
    bool remove(int index) const;
    bool replace(wxWindow* old_window, wxWindow* new_window, bool recursive) const;
    bool replace(const sizer_proxy& old_sizer, const sizer_proxy& new_sizer, bool recursive) const;
    bool show(wxWindow* window, bool show, bool recursive) const;
    bool show(const sizer_proxy& sizer, bool show, bool recursive) const;
    bool show(int index, bool show) const;
    bool is_shown(wxWindow* window) const;
    bool is_shown(const sizer_proxy& sizer) const;
    bool is_shown(int index) const;

private:
    void on_sizer_destroyed(py_sizer_base* dying);
    bool valid_index(int index) const;

    wxSizer* sizer_ = nullptr;
    boost::signals2::scoped_connection link_;
};

// The kinds add no data: they name the Python class an accessor stands for.
class box_sizer_proxy : public sizer_proxy {
public:
    using sizer_proxy::sizer_proxy;
    ~box_sizer_proxy() override;
};

class static_box_sizer_proxy : public box_sizer_proxy {
public:
    using box_sizer_proxy::box_sizer_proxy;
    ~static_box_sizer_proxy() override;
};

class grid_sizer_proxy : public sizer_proxy {
public:
    using sizer_proxy::sizer_proxy;
    ~grid_sizer_proxy() override;
};

class flex_grid_sizer_proxy : public grid_sizer_proxy {
public:
    using grid_sizer_proxy::grid_sizer_proxy;
    ~flex_grid_sizer_proxy() override;
};

} // namespace pelarn::py::gui
