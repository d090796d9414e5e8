// The modal dialog that asks for the pixel size of the UV image and the UV range to
// draw into it. The "save_uv_image" command creates it once and keeps it, so it shows
// the size and range used last; Default writes the defaults back.
//
// The rule it keeps: OK closes only with a whole size of 1 to 2048 pixels a side (the
// largest off-screen picture), checked on the numbers as they will be used, after
// truncation, so a typed 0.5 is refused here instead of failing later. The range is
// taken as given: a minimum above the maximum mirrors the picture.
#pragma once
#include <wx/dialog.h>

#include "core/uv.h"

namespace pelarn {

class number_box;
class uv_box;

class save_uv_size_dialog : public wxDialog {
public:
    static constexpr int default_size = 512;
    static constexpr int max_size = 2048;

    explicit save_uv_size_dialog(wxWindow* parent);

    pelarn::uv uv_min() const;
    pelarn::uv uv_max() const;
    // The typed numbers truncated toward zero (clamped to the int range first; text
    // that does not parse reads as 0).
    int width() const;
    int height() const;
    // 512 x 512, (0, 0) to (1, 1).
    void set_defaults();

    // Refuses a size outside 1..2048 with the "Invalid image size" box.
    bool Validate() override;

private:
    void on_default(wxCommandEvent& event);

    uv_box* uv_min_ = nullptr;
    uv_box* uv_max_ = nullptr;
    number_box* width_ = nullptr;
    number_box* height_ = nullptr;

    wxDECLARE_EVENT_TABLE();
};

} // namespace pelarn
