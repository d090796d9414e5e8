#include "models/ui/wx_model_tree_ctrl.h"

#include <algorithm>
#include <cstddef>
#include <functional>
#include <map>
#include <utility>
#include <vector>
#include <stdexcept>

#include <wx/imaglist.h>
#include <wx/sizer.h>

#include "controls/tree_ctrl_levels.h"
#include "core/event_args.h"
#include "core/object.h"
#include "models/model.h"
#include "models/root_model.h"
#include "util/error.h"
#include "util/string_functions.h"

namespace pelarn {

namespace {

constexpr int model_picker_icon_side = 16;

// Program-wide, created on first use: the images of every tree, by class.
wxImageList& model_picker_images()
{
    static wxImageList images(model_picker_icon_side, model_picker_icon_side, false);
    return images;
}

std::map<const type_record*, int>& model_picker_index_by_class()
{
    static std::map<const type_record*, int> indices;
    return indices;
}

} // namespace

// The generic tree (the one GTK uses) picks an item of its own from its idle handler
// whenever a single-selection tree has none: the root, or the item beside a deleted
// one. That is the one selection no user makes, so the tree tells while it runs that
// handler; every other change comes from a click, a tap, a key or `select_model`.
//
// Idle time reaches only shown windows: a tree hidden with its panel catches up with
// the changes it let wait there, once it is shown again.
class wx_model_tree_ctrl::idle_aware_tree : public wxTreeCtrl {
public:
    idle_aware_tree(wx_model_tree_ctrl* owner, wxWindowID id, long style)
        : wxTreeCtrl(owner, id, wxDefaultPosition, wxDefaultSize, style, wxDefaultValidator, wxT("treeCtrl")),
          owner_(owner)
    {
    }
    bool choosing_at_idle() const { return at_idle_; }
    void OnInternalIdle() override
    {
        if (IsShownOnScreen()) owner_->catch_up();
        at_idle_ = true;
        wxTreeCtrl::OnInternalIdle();
        at_idle_ = false;
    }

private:
    wx_model_tree_ctrl* owner_;
    bool at_idle_ = false;
};

wx_model_tree_ctrl::wx_model_tree_ctrl(wxWindow* parent, bool multiple, wxWindowID id)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxNO_BORDER, wxT("panel")),
      multiple_(multiple)
{
    long style = wxTR_HAS_BUTTONS | wxTR_NO_LINES | wxTR_LINES_AT_ROOT;
    if (multiple) style |= wxTR_MULTIPLE;
    tree_ = new idle_aware_tree(this, id, style);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(tree_, 1, wxEXPAND);
    SetSizerAndFit(sizer);
    tree_->Bind(wxEVT_TREE_SEL_CHANGING, &wx_model_tree_ctrl::on_selection_changing, this);
    rebuild();
    tree_connection_ =
        model::tree_changed.connect([this](const collection_changed_args<model*>&) { on_model_tree_changed(); });
    name_connection_ = model::model_property_changed.connect([this](const property_event_args& e) {
        if (e.matches("name")) on_model_renamed();
    });
}

void wx_model_tree_ctrl::on_model_renamed()
{
    if (rename_pending_) return;
    // A burst of renames (a document read names every model) is shown once, and
    // not before the tree is on screen: the walk goes over every item.
    rename_pending_ = true;
    CallAfter([this]() {
        if (tree_->IsShownOnScreen()) catch_up();
    });
}

void wx_model_tree_ctrl::catch_up()
{
    flush();
    if (!rename_pending_) return;
    rename_pending_ = false;
    show_names(tree_->GetRootItem());
}

void wx_model_tree_ctrl::show_names(const wxTreeItemId& from)
{
    walk_items(from, [this](const wxTreeItemId& item) {
        if (auto* data = dynamic_cast<wx_model_tree_item_data*>(tree_->GetItemData(item))) {
            const wxString text = window_text(data->target->name());
            if (tree_->GetItemText(item) != text) tree_->SetItemText(item, text);
        }
        return false;
    });
}

void wx_model_tree_ctrl::on_model_tree_changed()
{
    if (rebuild_pending_) return;
    // Items may name models that have gone: nothing stays picked.
    unselect_all();
    rebuild_pending_ = true;
    // A tree that is not on screen (the panel of a tool not in use) waits until it is
    // shown or asked for its items: a rebuild lists every model of the document.
    CallAfter([this]() {
        if (tree_->IsShownOnScreen()) flush();
    });
}

void wx_model_tree_ctrl::flush() const
{
    if (rebuild_pending_) const_cast<wx_model_tree_ctrl*>(this)->rebuild();
}

int wx_model_tree_ctrl::image_index_of(const model* m)
{
    std::map<const type_record*, int>& indices = model_picker_index_by_class();
    const auto found = indices.find(m->type());
    if (found != indices.end()) return found->second;
    wxImage icon = m->icon();
    if (!icon.IsOk()) return -1;
    // The list only takes pictures of its own size.
    if (icon.GetWidth() != model_picker_icon_side || icon.GetHeight() != model_picker_icon_side)
        icon.Rescale(model_picker_icon_side, model_picker_icon_side, wxIMAGE_QUALITY_HIGH);
    const int index = model_picker_images().Add(wxBitmap(icon));
    if (index < 0) return -1;
    indices[m->type()] = index;
    return index;
}

void wx_model_tree_ctrl::rebuild()
{
    rebuild_pending_ = false;
    // Every name is written anew.
    rename_pending_ = false;
    ++rebuild_count_;
    tree_->Freeze();
    tree_->DeleteAllItems();
    tree_->SetImageList(&model_picker_images());
    add_models();
    unselect_all();
    tree_->Thaw();
}

void wx_model_tree_ctrl::add_models()
{
    // Depth first with a stack of its own: a chain of nested models can be far deeper
    // than the call stack. Each item is expanded after its children are in. The
    // tree control itself recurses by level, so items nest only so deep.
    struct pending_item {
        tree_ctrl_place<wxTreeItemId> place;
        model* m;
    };
    std::vector<pending_item> pending{{{wxTreeItemId(), 0}, model::root()}};
    std::vector<std::pair<wxTreeItemId, model*>> expand_later;
    while (!pending.empty()) {
        const pending_item next = pending.back();
        pending.pop_back();
        model* m = next.m;
        const int image = image_index_of(m);
        auto* data = new wx_model_tree_item_data(m);
        const wxString text = window_text(m->name());
        const wxTreeItemId item = next.place.parent.IsOk()
                                      ? tree_->AppendItem(next.place.parent, text, image, -1, data)
                                      : tree_->AddRoot(text, image, -1, data);
        const tree_ctrl_place<wxTreeItemId> below = next.place.children_of(item);
        const std::vector<model*> children = m->children();
        for (auto it = children.rbegin(); it != children.rend(); ++it) pending.push_back({below, *it});
        if (m->expand() && !children.empty()) expand_later.emplace_back(item, m);
    }
    // Deepest first, as the recursive build did (children expanded before parents).
    for (auto it = expand_later.rbegin(); it != expand_later.rend(); ++it) tree_->Expand(it->first);
}

wxTreeCtrl* wx_model_tree_ctrl::tree() const
{
    const_cast<wx_model_tree_ctrl*>(this)->catch_up();
    return tree_;
}

model* wx_model_tree_ctrl::get_selection() const
{
    flush();
    if (multiple_)
        PELARN_THROW(std::logic_error, "wx_model_tree_ctrl::get_selection() called for multiple selection treectrl");
    const wxTreeItemId item = tree_->GetSelection();
    if (!item.IsOk()) return nullptr;
    auto* data = dynamic_cast<wx_model_tree_item_data*>(tree_->GetItemData(item));
    return data ? data->target : nullptr;
}

std::vector<model*> wx_model_tree_ctrl::get_selections() const
{
    flush();
    if (!multiple_)
        PELARN_THROW(std::logic_error, "wx_model_tree_ctrl:getselecions() called for single selection treectrl");
    wxArrayTreeItemIds items;
    tree_->GetSelections(items);
    std::vector<model*> models;
    for (const wxTreeItemId item : items) {
        if (auto* data = dynamic_cast<wx_model_tree_item_data*>(tree_->GetItemData(item)))
            models.push_back(data->target);
    }
    return models;
}

wxTreeItemId wx_model_tree_ctrl::walk_items(const wxTreeItemId& from,
                                            const std::function<bool(const wxTreeItemId&)>& stop_at) const
{
    std::vector<wxTreeItemId> pending;
    if (from.IsOk()) pending.push_back(from);
    while (!pending.empty()) {
        const wxTreeItemId item = pending.back();
        pending.pop_back();
        if (stop_at(item)) return item;
        // Children pushed last first, so the walk runs in tree order.
        const std::size_t first = pending.size();
        wxTreeItemIdValue cookie;
        for (wxTreeItemId child = tree_->GetFirstChild(item, cookie); child.IsOk();
             child = tree_->GetNextChild(item, cookie))
            pending.push_back(child);
        std::reverse(pending.begin() + static_cast<std::ptrdiff_t>(first), pending.end());
    }
    return wxTreeItemId();
}

wxTreeItemId wx_model_tree_ctrl::find_item(const wxTreeItemId& from, const model* m) const
{
    return walk_items(from, [this, m](const wxTreeItemId& item) {
        auto* data = dynamic_cast<wx_model_tree_item_data*>(tree_->GetItemData(item));
        return data && data->target == m;
    });
}

void wx_model_tree_ctrl::select_model(const model* m, bool select)
{
    flush();
    const wxTreeItemId item = find_item(tree_->GetRootItem(), m);
    if (!item.IsOk()) return;
    tree_->SelectItem(item, select);
}

void wx_model_tree_ctrl::unselect_all()
{
    // A single-selection tree only lets go of its current item through Unselect.
    if (multiple_) tree_->UnselectAll();
    else tree_->Unselect();
}

void wx_model_tree_ctrl::on_selection_changing(wxTreeEvent& e)
{
    if (tree_->choosing_at_idle()) e.Veto();
}

} // namespace pelarn
