// The kernels of one depth-of-field run, built once per distinct radius.
#pragma once
#include <map>
#include <memory>

#include "rendering/effects/dof_matrix.h"

namespace pelarn {

class dof_matrix_creator;

class dof_matrix_cache {
public:
    dof_matrix_cache(const dof_matrix_creator& creator, float angle, float intensity)
        : creator_(creator), angle_(angle), intensity_(intensity)
    {
    }
    dof_matrix_cache(const dof_matrix_cache&) = delete;
    dof_matrix_cache& operator=(const dof_matrix_cache&) = delete;

    // The kernel of the radius, made by the creator on first request; it lives as
    // long as the cache.
    const dof_matrix& get(int radius);

    int size() const { return static_cast<int>(matrices_.size()); }

private:
    const dof_matrix_creator& creator_;
    float angle_;
    float intensity_;
    std::map<int, std::unique_ptr<dof_matrix>> matrices_;
};

} // namespace pelarn
