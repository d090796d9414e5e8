// The face of a property box that its panel retargets.
#pragma once

namespace pelarn {

template <class T>
class property_ctrl_interface {
public:
    virtual ~property_ctrl_interface() = default;
    virtual void set_target(T* t) = 0;
};

} // namespace pelarn
