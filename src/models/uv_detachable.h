// The face of the models that can give selected face corners uv points of their own.
#pragma once

namespace pelarn {

class uv_detachable {
public:
    virtual ~uv_detachable() = default;

    virtual void detach_uv() = 0;
};

} // namespace pelarn
