// The projection of the UV mapping editor: the uv of a global point under a plane,
// cylinder or sphere projector. The projector matrix maps the projector's unit frame
// (the square from -1 to 1, or the shape of radius 1 around its origin) into the
// scene; its unit square or seam-to-seam turn spans the uv range.
//
// A projector that has no inverse maps nothing: `is_regular` is false and the meshes
// leave their uvs as they are.
#pragma once
#include "core/matrix.h"
#include "core/uv.h"
#include "core/vector.h"

namespace pelarn {

enum class uv_map_type : int {
    plane = 0,
    cylinder = 1,
    sphere = 2,
};

class uv_mapper {
public:
    uv_mapper(uv_map_type type, const matrix& projector, const uv& uv_min, const uv& uv_max);
    virtual ~uv_mapper() = default;

    bool is_regular() const { return regular_; }
    // The uv of a global point; (0, 0) for an unknown map type.
    uv map(const vector& p) const;

private:
    uv_map_type type_;
    bool regular_;
    matrix inverse_projector_;
    uv min_;
    float width_, height_;
    uv center_;
};

} // namespace pelarn
