/*
 * Lets scripts build and rearrange layouts through counted handles on script-made sizers. Each
 * handle holds one reference and listens for the sizer's destruction, after which reaching the
 * sizer throws instead of touching freed memory. Insertions check the index and who holds the
 * item, then run with the toolkit's asserts caught and turned into exceptions. The toolkit keeps
 * the item tree, while `py_sizer_base` records each nested sizer's parent, so operations that move
 * a nested sizer must update both.
 */
#include "python/gui/sizer_proxy.h"

#include <stdexcept>
#include <vector>

#include <wx/debug.h>
#include <wx/sizer.h>
#include <wx/window.h>

#include "python/gui/py_sizer_base.h"
#include "python/gui/window_deletion.h"
#include "util/error.h"
#include "util/string_functions.h"

namespace pelarn::py::gui {

namespace sizer_proxy_detail {

// The toolkit checks item flags and grid capacity with debug asserts, which would
// pop up a dialog: for the length of one insertion they are caught instead, and the
// first one is kept.
class toolkit_complaint_scope {
public:
    // The toolkit takes a plain function as its handler, so the handler and the text it fills are
    // static. Scopes must not nest: an inner one would clear the complaint of the outer one.
    toolkit_complaint_scope() : previous_(wxSetAssertHandler(&toolkit_complaint_scope::record))
    {
        complaint().clear();
    }
    // Puts the earlier handler back even when the insertion throws.
    ~toolkit_complaint_scope() { wxSetAssertHandler(previous_); }
    toolkit_complaint_scope(const toolkit_complaint_scope&) = delete;
    toolkit_complaint_scope& operator=(const toolkit_complaint_scope&) = delete;

    static wxString& complaint()
    {
        static wxString text;
        return text;
    }

private:
    static void record(const wxString&, int, const wxString&, const wxString& condition, const wxString& message)
    {
        // An empty text means no complaint, so the condition stands in when the assert has no
        // message.
        if (complaint().empty()) complaint() = message.empty() ? condition : message;
    }

    wxAssertHandler_t previous_;
};

// Inserts through `insert`; when the toolkit complained, `take_out` undoes what was
// inserted at `index` and the complaint is raised.
template <class Insert, class TakeOut>
void insert_checked(wxSizer& sizer, int index, Insert insert, TakeOut take_out)
{
    // Some complaints come after the item went in, others instead of it. Comparing the counts
    // tells which: with 2 items before and still 2 after, taking out the one at `index` would
    // remove an item that was there already.
    const std::size_t before = sizer.GetItemCount();
    wxString complaint;
    {
        toolkit_complaint_scope scope;
        insert();
        complaint = toolkit_complaint_scope::complaint();
    }
    if (complaint.empty()) return;
    if (sizer.GetItemCount() > before) take_out(index);
    PELARN_THROW(std::invalid_argument, "the sizer refuses the item: " + to_std_string(complaint));
}

// Every window laid out by the sizer, those of nested sizers included.
void collect_windows(wxSizer& sizer, std::vector<wxWindow*>& windows)
{
    for (wxSizerItem* item : sizer.GetChildren()) {
        if (wxWindow* window = item->GetWindow())
            windows.push_back(window);
        else if (wxSizer* nested = item->GetSizer())
            collect_windows(*nested, windows);
    }
}

// The sizer leaves its parent: it belongs to its accessors again, or to nobody.
void let_go(py_sizer_base& child)
{
    // The parent and the containing window are cleared first, so the sizer no longer counts as
    // held when `release_if_unowned` looks at it. Do not use `child` after that call, which may
    // have destroyed it.
    child.set_parent(nullptr);
    child.sizer().SetContainingWindow(nullptr);
    py_sizer_base::release_if_unowned(&child.sizer());
}

} // namespace sizer_proxy_detail

sizer_proxy::sizer_proxy(wxSizer* sizer) { reset(sizer); }

// A copy takes its own reference and its own connection, because the connected handler captures
// the address of its proxy.
sizer_proxy::sizer_proxy(const sizer_proxy& other) { reset(other.sizer_); }

sizer_proxy& sizer_proxy::operator=(const sizer_proxy& other)
{
    reset(other.sizer_);
    return *this;
}

sizer_proxy::~sizer_proxy()
{
    try {
        reset(nullptr);
    } catch (...) {
        // unref cannot fail while the counts keep their invariant.
    }
}

void sizer_proxy::reset(wxSizer* sizer)
{
    // Also covers self-assignment: dropping the reference before taking it again could destroy the
    // sizer in between.
    if (sizer == sizer_) return;
    if (sizer_) {
        // The proxy forgets the sizer and disconnects before `unref`, which may destroy the sizer
        // and so send `destroyed`.
        py_sizer_base* old = script_sizer_of(sizer_);
        sizer_ = nullptr;
        link_.disconnect();
        old->unref();
    }
    sizer_ = sizer;
    if (sizer_) {
        // The result is used without a test, so a proxy may be made only over a script-made sizer.
        py_sizer_base* base = script_sizer_of(sizer_);
        base->ref();
        link_ = base->destroyed.connect([this](py_sizer_base* dying) { on_sizer_destroyed(dying); });
    }
}

// No `unref` here: the count is dying with the sizer. With `sizer_` null, a later `reset` skips
// its release branch.
void sizer_proxy::on_sizer_destroyed(py_sizer_base*) { sizer_ = nullptr; }

wxSizer* sizer_proxy::real_sizer() const
{
    if (!sizer_) PELARN_THROW(std::logic_error, "the real sizer of the proxy has been deleted!");
    return sizer_;
}

py_sizer_base& sizer_proxy::real_script_sizer() const { return *script_sizer_of(real_sizer()); }

wxSizer* sizer_proxy::sizer_for_window(wxWindow* window) const
{
    py_sizer_base& base = real_script_sizer();
    if (base.parent()) PELARN_THROW(std::invalid_argument, "the sizer is already an item of another sizer");
    // A sizer that this very window holds passes, so setting it again is not an error.
    if (base.held_by_window() && base.sizer().GetContainingWindow() != window)
        PELARN_THROW(std::invalid_argument, "the sizer already belongs to another window");
    return sizer_;
}

int sizer_proxy::item_count() const { return static_cast<int>(real_sizer()->GetItemCount()); }

bool sizer_proxy::valid_index(int index) const
{
    // For existing items only. With two items 0 and 1 are valid, while the insert methods also
    // take 2.
    return index >= 0 && static_cast<std::size_t>(index) < real_sizer()->GetItemCount();
}

void sizer_proxy::insert_window(int index, wxWindow* window, int proportion, int flag, int border) const
{
    wxSizer* sizer = real_sizer();
    if (index < 0 || static_cast<std::size_t>(index) > sizer->GetItemCount())
        PELARN_THROW(std::out_of_range, "invalid index for the sizer");
    if (window->GetContainingSizer()) PELARN_THROW(std::invalid_argument, "the window is already in a sizer");
    // Refuses the window that the sizer lays out and that window's ancestors. A sizer not yet in a
    // window has nothing to walk; `set_sizer` checks the parents later.
    for (wxWindow* w = sizer->GetContainingWindow(); w; w = w->GetParent()) {
        if (w == window) PELARN_THROW(std::invalid_argument, "a window cannot be laid out by its own sizer");
    }
    sizer_proxy_detail::insert_checked(
        *sizer, index, [&] { sizer->Insert(index, window, proportion, flag, border); },
        [&](int i) { sizer->Detach(i); });
}

void sizer_proxy::insert_sizer(int index, const sizer_proxy& item, int proportion, int flag, int border) const
{
    wxSizer* sizer = real_sizer();
    py_sizer_base& parent = real_script_sizer();
    py_sizer_base& child = item.real_script_sizer();
    if (index < 0 || static_cast<std::size_t>(index) > sizer->GetItemCount())
        PELARN_THROW(std::out_of_range, "invalid index for the sizer");
    // A loop of sizers would make walks over nested sizers, such as `collect_windows`, recurse
    // without end.
    if (child.contains(&parent)) PELARN_THROW(std::invalid_argument, "a sizer cannot hold itself or a sizer that holds it");
    if (child.held()) PELARN_THROW(std::invalid_argument, "the sizer is already held by a sizer or a window");
    sizer_proxy_detail::insert_checked(
        *sizer, index,
        [&] {
            sizer->Insert(index, &child.sizer(), proportion, flag, border);
            child.set_parent(&parent);
            // The containing window is null while the parent is in no window; the toolkit passes
            // it on to deeper sizers.
            child.sizer().SetContainingWindow(sizer->GetContainingWindow());
        },
        [&](int i) {
            // `Detach` and not `Remove`, which would delete the sizer the script still refers to.
            sizer->Detach(i);
            child.set_parent(nullptr);
            child.sizer().SetContainingWindow(nullptr);
        });
}

void sizer_proxy::insert_space(int index, int width, int height, int proportion, int flag, int border) const
{
    wxSizer* sizer = real_sizer();
    if (index < 0 || static_cast<std::size_t>(index) > sizer->GetItemCount())
        PELARN_THROW(std::out_of_range, "invalid index for the sizer");
    sizer_proxy_detail::insert_checked(
        *sizer, index, [&] { sizer->Insert(index, width, height, proportion, flag, border); },
        [&](int i) { sizer->Remove(i); });
}

void sizer_proxy::clear(bool delete_windows) const
{
    wxSizer* sizer = real_sizer();
    std::vector<wxWindow*> windows;
    // Collected before `Clear`, which drops the items and deletes the nested sizers with them.
    if (delete_windows) sizer_proxy_detail::collect_windows(*sizer, windows);
    sizer->Clear(false);
    // The way a script's `delete` goes: one of them may be running the handler that
    // called this.
    for (wxWindow* window : windows) delete_script_window(window);
}

bool sizer_proxy::detach(wxWindow* window) const { return real_sizer()->Detach(window); }

bool sizer_proxy::detach(const sizer_proxy& item) const
{
    wxSizer* sizer = real_sizer();
    py_sizer_base& child = item.real_script_sizer();
    // Finds direct items only. On false nothing has changed, so the records stay as they are.
    if (!sizer->Detach(&child.sizer())) return false;
    sizer_proxy_detail::let_go(child);
    return true;
}

bool sizer_proxy::detach(int index) const
{
    if (!valid_index(index)) return false;
    wxSizer* sizer = real_sizer();
    // Read before `Detach` deletes the item. It is null for a window or a space, which have no
    // parent record.
    wxSizer* nested = sizer->GetItem(static_cast<std::size_t>(index))->GetSizer();
    if (!sizer->Detach(index)) return false;
    if (py_sizer_base* child = script_sizer_of(nested)) sizer_proxy_detail::let_go(*child);
    return true;
}

// The toolkit deletes the removed sizer, so there is no `let_go`: its proxies learn of it through
// `destroyed`.
bool sizer_proxy::remove(const sizer_proxy& item) const { return real_sizer()->Remove(item.real_sizer()); }

bool sizer_proxy::remove(int index) const { return valid_index(index) && real_sizer()->Remove(index); }

bool sizer_proxy::replace(wxWindow* old_window, wxWindow* new_window, bool recursive) const
{
    wxSizer* sizer = real_sizer();
    if (new_window->GetContainingSizer()) PELARN_THROW(std::invalid_argument, "the window is already in a sizer");
    return sizer->Replace(old_window, new_window, recursive);
}

bool sizer_proxy::replace(const sizer_proxy& old_item, const sizer_proxy& new_item, bool recursive) const
{
    wxSizer* sizer = real_sizer();
    py_sizer_base& old_child = old_item.real_script_sizer();
    py_sizer_base& new_child = new_item.real_script_sizer();
    // Read before `Replace`, which may delete `old_child`. In a recursive search the parent can be
    // a deeper sizer: if A holds B and B holds C, replacing C through A must give the new sizer B
    // as its parent.
    py_sizer_base* parent = old_child.parent();
    if (new_child.contains(&real_script_sizer()) || (parent && new_child.contains(parent)))
        PELARN_THROW(std::invalid_argument, "a sizer cannot hold itself or a sizer that holds it");
    if (new_child.held()) PELARN_THROW(std::invalid_argument, "the sizer is already held by a sizer or a window");
    // Deletes the old sizer when it finds it.
    if (!sizer->Replace(&old_child.sizer(), &new_child.sizer(), recursive)) return false;
    new_child.set_parent(parent);
    new_child.sizer().SetContainingWindow(parent ? parent->sizer().GetContainingWindow() : nullptr);
    return true;
}

bool sizer_proxy::show(wxWindow* window, bool show, bool recursive) const
{
    return real_sizer()->Show(window, show, recursive);
}

bool sizer_proxy::show(const sizer_proxy& item, bool show, bool recursive) const
{
    return real_sizer()->Show(item.real_sizer(), show, recursive);
}

bool sizer_proxy::show(int index, bool show) const
{
    return valid_index(index) && real_sizer()->Show(static_cast<std::size_t>(index), show);
}

bool sizer_proxy::is_shown(wxWindow* window) const
{
    wxSizer* sizer = real_sizer();
    // The toolkit asserts when asked about a window it does not hold, so `GetItem` comes first and
    // an absent window counts as not shown.
    return sizer->GetItem(window) && sizer->IsShown(window);
}

bool sizer_proxy::is_shown(const sizer_proxy& item) const
{
    wxSizer* sizer = real_sizer();
    wxSizer* nested = item.real_sizer();
    return sizer->GetItem(nested) && sizer->IsShown(nested);
}

bool sizer_proxy::is_shown(int index) const
{
    // An index out of range gives false instead of an exception, as in `show`, `detach` and
    // `remove`.
    return valid_index(index) && real_sizer()->IsShown(static_cast<std::size_t>(index));
}

box_sizer_proxy::~box_sizer_proxy() = default;
static_box_sizer_proxy::~static_box_sizer_proxy() = default;
grid_sizer_proxy::~grid_sizer_proxy() = default;
flex_grid_sizer_proxy::~flex_grid_sizer_proxy() = default;

} // namespace pelarn::py::gui
