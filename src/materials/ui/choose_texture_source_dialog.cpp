/*
 * Shows the texture sources as icons and turns the chosen icon back into a source. The constructor
 * fills the list once, item i standing for source i, and stores no source pointers. The selection
 * handler and selected_source look the source list up again and index it by item position, so the
 * source list must keep its order while the dialog is open.
 */
#include "materials/ui/choose_texture_source_dialog.h"

#include <wx/intl.h>
#include <wx/listctrl.h>
#include <wx/sizer.h>

#include "controls/image_box.h"
#include "materials/material_lists.h"
#include "materials/ui/thumbnail_bitmap.h"
#include "util/string_functions.h"

namespace pelarn {

choose_texture_source_dialog::choose_texture_source_dialog(wxWindow* parent)
    : wxDialog(parent, wxID_ANY, _("Choose texture"), wxDefaultPosition, wxSize(400, 400),
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER, wxT("dialog")),
      icons_(icon_size, icon_size, false)
{
    list_ = new wxListCtrl(this, list_id, wxDefaultPosition, wxDefaultSize, wxLC_ICON | wxLC_SINGLE_SEL,
                           wxDefaultValidator, wxT("listCtrl"));
    // SetImageList leaves ownership with icons_ (AssignImageList would take it), so the destructor
    // has to detach it.
    list_->SetImageList(&icons_, wxIMAGE_LIST_NORMAL);
    // Without a source list the dialog opens empty, and selected_source can only return null.
    if (const texture_source_list* sources = find_texture_source_list()) {
        for (int i = 0; i < sources->size(); ++i) {
            const texture_source* source = sources->at(i);
            const int icon = icons_.Add(list_icon(source->thumbnail(), icon_size));
            list_->InsertItem(i, window_text(source->name()), icon);
        }
    }
    // The 104 pixels leave 8 over for the border around a 96 x 96 large thumbnail.
    preview_ = new image_box(this, wxID_ANY, wxDefaultPosition, wxSize(104, 104),
                             wxVSCROLL | wxHSCROLL | wxSUNKEN_BORDER, wxT("image_box"));

    auto* bottom = new wxBoxSizer(wxHORIZONTAL);
    bottom->Add(preview_, 0, wxALL, 2);
    bottom->Add(CreateStdDialogButtonSizer(wxOK | wxCANCEL), 1, wxALIGN_BOTTOM | wxALL, 2);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(list_, 1, wxEXPAND | wxALL, 2);
    sizer->Add(bottom, 0, wxEXPAND | wxALL, 2);
    SetSizer(sizer);
    Layout();

    Bind(wxEVT_LIST_ITEM_SELECTED, &choose_texture_source_dialog::on_item_selected, this, list_id);
}

choose_texture_source_dialog::~choose_texture_source_dialog() { list_->SetImageList(nullptr, wxIMAGE_LIST_NORMAL); }

void choose_texture_source_dialog::on_item_selected(wxListEvent& e)
{
    const texture_source_list* sources = find_texture_source_list();
    const long index = e.GetIndex();
    // An index outside the present list clears the preview instead of leaving the last picture
    // standing.
    if (sources && index >= 0 && index < sources->size())
        preview_->set_bitmap(thumbnail_bitmap(sources->at(static_cast<int>(index))->large_thumbnail()));
    else
        preview_->set_bitmap(wxBitmap());
}

texture_source* choose_texture_source_dialog::selected_source() const
{
    // The search starts before item 0 and gives -1 when nothing is selected, which the check below
    // turns into null.
    const long index = list_->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED);
    const texture_source_list* sources = find_texture_source_list();
    if (!sources || index < 0 || index >= sources->size()) return nullptr;
    return sources->at(static_cast<int>(index));
}

} // namespace pelarn
