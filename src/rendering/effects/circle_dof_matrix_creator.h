// The creator of round kernels, stored in documents as "circle".
#pragma once
#include "rendering/effects/dof_matrix_creator.h"

namespace pelarn {

class circle_dof_matrix_creator : public dof_matrix_creator {
public:
    // Angle and intensity do not shape a round kernel.
    std::unique_ptr<dof_matrix> create(int radius, float angle, float intensity) const override;
    std::string name() const override { return "circle"; }
    wxString label() const override;
};

} // namespace pelarn
