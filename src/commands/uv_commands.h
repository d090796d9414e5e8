// The commands of the "UV" category: select all, unify and detach the UVs of the
// selected models, and save the UV layout as an image.
#pragma once

namespace pelarn {

// Every UV of the selected models and their descendants.
void select_all_uv_command();
// The selected UVs move to their common mean, one undo step "unify selected uv".
void unify_uv_command();
// The selected UVs get points of their own, one undo step "detach selected uv".
void detach_uv_command();

// Asks for a file, then for the size and range, draws the UV view's picture off
// screen and saves it. Failures after the dialogs are shown in the error box.
void save_uv_image_command();

} // namespace pelarn
