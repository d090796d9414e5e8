// The face of the models that the DXF writer writes.
#pragma once
#include <iosfwd>

namespace pelarn {

class dxf_serializable_model {
public:
    virtual ~dxf_serializable_model() = default;

    virtual void write_dxf(std::ostream& out) = 0;
};

} // namespace pelarn
