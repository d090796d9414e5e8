// The face of the models whose texture coordinates the UV mapping editor projects.
#pragma once

namespace pelarn {

class uv_mapper;

class uv_mappable {
public:
    virtual ~uv_mappable() = default;

    virtual void map_uv(const uv_mapper& mapper) = 0;
};

} // namespace pelarn
