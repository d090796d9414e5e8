/*
 * Looks a kernel up by its radius and asks the creator for it on a miss.
 */
#include "rendering/effects/dof_matrix_cache.h"

#include "rendering/effects/dof_matrix_creator.h"

namespace pelarn {

const dof_matrix& dof_matrix_cache::get(int radius)
{
    std::unique_ptr<dof_matrix>& slot = matrices_[radius];
    if (!slot) slot = creator_.create(radius, angle_, intensity_);
    return *slot;
}

} // namespace pelarn
