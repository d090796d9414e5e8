// The face of the models whose skin weights the weight painter paints: one begin per
// stroke, one paint per drag step, one end, inside the painter's history group.
#pragma once

namespace pelarn {

class skeleton;
class skin_weight_brush;
struct skin_weight_paint_args;

class skin_weight_paintable {
public:
    virtual ~skin_weight_paintable() = default;

    virtual void begin_paint(skin_weight_brush& painter) = 0;
    virtual void paint_weights(const skin_weight_paint_args& args) = 0;
    virtual void end_paint(skin_weight_brush& painter) = 0;
    // The joint whose weights are shown; a null skeleton chooses none.
    virtual void set_current_joint(skeleton* s, int joint_id) = 0;
};

} // namespace pelarn
