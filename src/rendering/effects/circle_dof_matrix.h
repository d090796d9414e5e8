// The round depth-of-field kernel: a disc of rows -(R - 1) .. R - 1, row j holding
// the columns -(a(|j|) - 1) .. a(|j|) - 1, every element of one weight.
//
// The weight is 1 / S with S the element count of rows 0 .. R - 1 only, so one
// kernel's weights add up to about 2. The blur normalises every destination by the
// weight it received, so this sets how strongly a blurred pixel counts against a
// sharp one (weight 1).
#pragma once
#include <vector>

#include "rendering/effects/dof_matrix.h"

namespace pelarn {

class circle_dof_matrix : public dof_matrix {
public:
    // A radius below 1 throws std::invalid_argument "invalid radius".
    explicit circle_dof_matrix(int radius);

    // A row outside the kernel has no columns.
    void row_extent(int row, int& first, int& end) const override;
    void row_range(int& first, int& end) const override;
    // The same for every element.
    float weight(float, float) const override { return weight_; }
    bool uniform_rows() const override { return true; }

    // a(i) for i in 0 .. radius - 1.
    const std::vector<int>& half_widths() const { return half_widths_; }

private:
    std::vector<int> half_widths_;
    float weight_ = 0.0f;
};

} // namespace pelarn
