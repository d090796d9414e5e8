// The page group that edits the renderer's background: the two hemisphere colours,
// intensity, sampling as a light, image-based lighting, the map type and the
// background image (loaded from a file or removed).
//
// Rule: the boxes write through the background's setters, which fire its property
// events but record no undo step (renderer settings are no document data). A
// failed image load shows an error and keeps the image the background had.
#pragma once
#include "controls/property_panel.h"
#include "rendering/rendering_back.h"

namespace pelarn {

class rendering_back_setting_panel : public property_panel<rendering_back> {
public:
    enum : int { load_image_id = 0, delete_image_id = 1 };

    explicit rendering_back_setting_panel(wxWindow* parent);

    // The filter of the load dialog, every image type first.
    static wxString image_wildcard();

private:
    void on_load_image(wxCommandEvent& event);
    void on_delete_image(wxCommandEvent& event);

    wxDECLARE_EVENT_TABLE();
};

} // namespace pelarn
