// The face of the models that the clay brushes sculpt: one begin per stroke, one
// apply per brush step, one end, all inside the clay editor's history group.
#pragma once

namespace pelarn {

class clay_args;

class clay_applyable {
public:
    virtual ~clay_applyable() = default;

    virtual void begin_clay(const clay_args& args) = 0;
    virtual void apply_clay(const clay_args& args) = 0;
    virtual void end_clay() = 0;
};

} // namespace pelarn
