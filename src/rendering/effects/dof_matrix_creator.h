// A named factory of depth-of-field kernels; its name is what documents store to
// choose it.
#pragma once
#include <memory>
#include <string>

#include <wx/string.h>

namespace pelarn {

class dof_matrix;

class dof_matrix_creator {
public:
    virtual ~dof_matrix_creator() = default;

    virtual std::unique_ptr<dof_matrix> create(int radius, float angle, float intensity) const = 0;
    virtual std::string name() const = 0;
    // The display name, translated.
    virtual wxString label() const = 0;
};

} // namespace pelarn
