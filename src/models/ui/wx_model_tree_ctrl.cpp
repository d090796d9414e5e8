#include "models/ui/wx_model_tree_ctrl.h"

#include <map>
#include <stdexcept>

#include <wx/imaglist.h>
#include <wx/sizer.h>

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

wx_model_tree_ctrl::wx_model_tree_ctrl(wxWindow* parent, bool multiple, wxWindowID id)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxNO_BORDER, wxT("panel")),
      multiple_(multiple)
{
    long style = wxTR_HAS_BUTTONS | wxTR_NO_LINES | wxTR_LINES_AT_ROOT;
    if (multiple) style |= wxTR_MULTIPLE;
    tree_ = new wxTreeCtrl(this, id, wxDefaultPosition, wxDefaultSize, style, wxDefaultValidator, wxT("treeCtrl"));
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(tree_, 1, wxEXPAND);
    SetSizerAndFit(sizer);
    tree_->Bind(wxEVT_TREE_SEL_CHANGING, &wx_model_tree_ctrl::on_selection_changing, this);
    tree_->Bind(wxEVT_CHAR, &wx_model_tree_ctrl::on_char, this);
    rebuild();
    tree_connection_ = model::tree_changed.connect([this](const collection_changed_args<model*>&) { rebuild(); });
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
    tree_->Freeze();
    tree_->DeleteAllItems();
    tree_->SetImageList(&model_picker_images());
    add_model(wxTreeItemId(), model::root());
    unselect_all();
    tree_->Thaw();
}

void wx_model_tree_ctrl::add_model(const wxTreeItemId& parent, model* m)
{
    const int image = image_index_of(m);
    auto* data = new wx_model_tree_item_data(m);
    const wxString text = to_wx_string(m->name());
    const wxTreeItemId item = parent.IsOk() ? tree_->AppendItem(parent, text, image, -1, data)
                                            : tree_->AddRoot(text, image, -1, data);
    for (model* child : m->children()) add_model(item, child);
    if (m->expand() && tree_->ItemHasChildren(item)) tree_->Expand(item);
}

model* wx_model_tree_ctrl::get_selection() const
{
    if (multiple_)
        PELARN_THROW(std::logic_error, "wx_model_tree_ctrl::get_selection() called for multiple selection treectrl");
    const wxTreeItemId item = tree_->GetSelection();
    if (!item.IsOk()) return nullptr;
    auto* data = dynamic_cast<wx_model_tree_item_data*>(tree_->GetItemData(item));
    return data ? data->target : nullptr;
}

std::vector<model*> wx_model_tree_ctrl::get_selections() const
{
    if (!multiple_)
        PELARN_THROW(std::logic_error, "wx_model_tree_ctrl:getselecions() called for single selection treectrl");
    wxArrayTreeItemIds items;
    tree_->GetSelections(items);
    std::vector<model*> models;
    for (const wxTreeItemId& item : items) {
        if (auto* data = dynamic_cast<wx_model_tree_item_data*>(tree_->GetItemData(item)))
            models.push_back(data->target);
    }
    return models;
}

wxTreeItemId wx_model_tree_ctrl::find_item(const wxTreeItemId& from, const model* m) const
{
    if (!from.IsOk()) return wxTreeItemId();
    auto* data = dynamic_cast<wx_model_tree_item_data*>(tree_->GetItemData(from));
    if (data && data->target == m) return from;
    wxTreeItemIdValue cookie;
    for (wxTreeItemId child = tree_->GetFirstChild(from, cookie); child.IsOk();
         child = tree_->GetNextChild(from, cookie)) {
        const wxTreeItemId found = find_item(child, m);
        if (found.IsOk()) return found;
    }
    return wxTreeItemId();
}

void wx_model_tree_ctrl::select_model(const model* m, bool select)
{
    const wxTreeItemId item = find_item(tree_->GetRootItem(), m);
    if (!item.IsOk()) return;
    const bool before = selecting_;
    selecting_ = true;
    tree_->SelectItem(item, select);
    selecting_ = before;
}

void wx_model_tree_ctrl::unselect_all()
{
    // A single-selection tree only lets go of its current item through Unselect.
    if (multiple_) tree_->UnselectAll();
    else tree_->Unselect();
}

void wx_model_tree_ctrl::on_selection_changing(wxTreeEvent& e)
{
    const wxMouseState mouse = wxGetMouseState();
    if (!selecting_ && !mouse.LeftIsDown() && !mouse.RightIsDown()) e.Veto();
}

void wx_model_tree_ctrl::on_char(wxKeyEvent& e)
{
    // The tree moves its selection while it handles the key.
    selecting_ = true;
    e.Skip();
    CallAfter([this]() { selecting_ = false; });
}

} // namespace pelarn
