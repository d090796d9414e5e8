// The face of the models that can be bound to a skeleton and deformed by its joints.
#pragma once

namespace pelarn {

class skeleton;
class skin_binder;

class skin_model {
public:
    virtual ~skin_model() = default;

    // Null unbinds.
    virtual void set_bound_skeleton(skeleton* const& s) = 0;
    virtual skeleton* bound_skeleton() const = 0;
    virtual void bind_skeleton(skin_binder& binder) = 0;
    // Brackets a change of the skin table or of the joints of the bound skeleton.
    virtual void begin_skin_edit() = 0;
    virtual void end_skin_edit() = 0;
    virtual void deform() = 0;
    virtual void update_joint_transforms() = 0;
};

} // namespace pelarn
