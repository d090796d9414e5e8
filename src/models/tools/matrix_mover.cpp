/*
 * Multiplies the three matrices once, so moving a point costs a single product.
 */
#include "models/tools/matrix_mover.h"

#include "models/model.h"

namespace pelarn {

matrix_mover::matrix_mover(const model& target, const matrix& world_transform)
    : local_transform_(target.localization_matrix() * world_transform * target.globalization_matrix())
{
}

} // namespace pelarn
