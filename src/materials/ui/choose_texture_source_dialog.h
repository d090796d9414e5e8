// The modal "Choose texture" dialog: the document's texture sources as icons with
// their names, and a larger preview of the one selected. It changes nothing; after
// OK the caller asks for the chosen source.
//
// The icons are the sources' small thumbnails fitted to the image list's 32 x 32
// pixels (a source whose picture failed to load has none, and an image list refuses
// a bitmap of another size, which would shift every later icon); each item keeps the
// index the image list gave its icon.
#pragma once
#include <wx/dialog.h>
#include <wx/imaglist.h>

class wxListCtrl;
class wxListEvent;

namespace pelarn {

class image_box;
class texture_source;

class choose_texture_source_dialog : public wxDialog {
public:
    static constexpr int icon_size = 32;
    static constexpr int list_id = 0;

    explicit choose_texture_source_dialog(wxWindow* parent);
    // The list control outlives this class's members: it lets go of the icons first.
    ~choose_texture_source_dialog() override;

    // The source of the selected item, or null when none is selected.
    texture_source* selected_source() const;

    wxListCtrl* list_ctrl() const { return list_; }
    image_box* preview() const { return preview_; }

private:
    void on_item_selected(wxListEvent& e);

    wxImageList icons_;
    wxListCtrl* list_ = nullptr;
    image_box* preview_ = nullptr;
};

} // namespace pelarn
