// Scales the target joint of a skeleton: a drag multiplies its saved scale by
// (pixels / 100 + 1) along the pressed handle axis, or along all three axes; the
// option panel's "Scale" applies "ratio" once. The skins bound to the skeleton
// follow; the handle stays where it is, since scaling leaves the joint's place.
//
// A ratio with a zero component (or one that is not finite) is refused: it would
// make the joint's total matrix singular, and every later turn of the joint would
// get an axis of NaNs.
#pragma once
#include "core/vector.h"
#include "model_editors/joint_editor_base.h"

namespace pelarn {

class joint_scale_editor : public joint_editor_base {
public:
    PELARN_DECLARE_TYPE();

    joint_scale_editor();

    std::string name() const override { return "joint_scale_editor"; }
    wxString title() const override;
    wxString help_text() const override;
    void on_drag(model_view& view) override;

    vector ratio() const { return ratio_; }
    // Ignores a ratio with a zero or non-finite component; no event then.
    void set_ratio(const vector& r);

    // The saved transform with its scale multiplied component-wise by "ratio".
    void scale();

private:
    vector ratio_ = vector(1.0f, 1.0f, 1.0f);
};

} // namespace pelarn
