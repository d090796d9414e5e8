// The UV operations on the selection that the tools, their option panels and the
// commands share. "The selected models" is always the selected models with their
// descendants, read afresh at each call; models without the face an operation needs
// are skipped.
#pragma once
#include "core/uv.h"

namespace pelarn {

// The mean of every selected uv of the selected models, weighted by their counts;
// (0, 0) with a count of 0 when none is selected.
uv selected_uv_center(int* count = nullptr);
// Selects (or deselects) every uv of the selected models; no undo step.
void select_all_uv(bool value);
// Every selected uv goes to the count-weighted mean of them all: one undo step
// "unify selected uv", none when nothing is selected.
void unify_uv();
// Pulls each selected uv a quarter of the way to its face's uv centre: one undo step
// "detach selected uv", none when nothing changes.
void detach_uv();

} // namespace pelarn
