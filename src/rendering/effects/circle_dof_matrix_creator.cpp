/*
 * Builds a new kernel from the radius alone; a radius below 1 throws from the kernel's
 * constructor.
 */
#include "rendering/effects/circle_dof_matrix_creator.h"

#include <wx/intl.h>

#include "rendering/effects/circle_dof_matrix.h"

namespace pelarn {

std::unique_ptr<dof_matrix> circle_dof_matrix_creator::create(int radius, float, float) const
{
    return std::make_unique<circle_dof_matrix>(radius);
}

wxString circle_dof_matrix_creator::label() const
{
    // Looked up on each call, so the text follows the current translation while name stays fixed.
    return wxGetTranslation("Circle");
}

} // namespace pelarn
