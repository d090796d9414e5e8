/*
 * Applies whole-selection operations by walking the selected models and casting each to the
 * interface needed. The centre is computed first where others depend on it: unify_uv takes its
 * target from selected_uv_center before moving anything. The two operations that change uvs hold a
 * history group open for their whole run.
 */
#include "uv_editors/uv_operations.h"

#include <vector>

#include "core/history.h"
#include "models/model.h"
#include "models/uv_detachable.h"
#include "models/uv_editable.h"
#include "models/uv_movable.h"
#include "uv_editors/uv_movers.h"

namespace pelarn {

uv selected_uv_center(int* count)
{
    float u = 0.0f, v = 0.0f;
    int total = 0;
    for (model* m : model::selections_with_descendants()) {
        auto* editable = dynamic_cast<uv_editable*>(m);
        if (!editable) continue;
        int n = 0;
        const uv mean = editable->uv_selection_center(true, n);
        // Mean times count restores each model's sum: one uv at u = 0 and three averaging u = 1
        // give 0.75, not 0.5.
        u += mean.u * static_cast<float>(n);
        v += mean.v * static_cast<float>(n);
        total += n;
    }
    // Written before the early return, so the caller can tell an empty selection from a true
    // centre at (0, 0).
    if (count) *count = total;
    if (total == 0) return uv();
    return uv(u / static_cast<float>(total), v / static_cast<float>(total));
}

void select_all_uv(bool value)
{
    for (model* m : model::selections_with_descendants())
        if (auto* editable = dynamic_cast<uv_editable*>(m)) editable->select_all_uvs(value);
}

void unify_uv()
{
    history_grouping_scope group("unify selected uv");
    int total = 0;
    const uv target = selected_uv_center(&total);
    if (total == 0) return;
    const uv_unifyer mover(target);
    for (model* m : model::selections_with_descendants()) {
        auto* movable = dynamic_cast<uv_movable*>(m);
        if (!movable) continue;
        movable->begin_uv_move();
        try {
            movable->move_uvs(mover, true);
        } catch (...) {
            // The begun move is ended before the exception leaves, so this model is not left with
            // an open one.
            movable->end_uv_move();
            throw;
        }
        movable->end_uv_move();
    }
}

void detach_uv()
{
    history_grouping_scope group("detach selected uv");
    for (model* m : model::selections_with_descendants())
        if (auto* detachable = dynamic_cast<uv_detachable*>(m)) detachable->detach_uv();
}

} // namespace pelarn
