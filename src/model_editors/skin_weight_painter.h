// The brush that paints the skin weights of one joint onto the meshes bound to a
// skeleton. The user picks a target skeleton and joint (in the option panel); every
// stroke then changes that joint's weight of the vertices under the brush, on each
// selected mesh (and each descendant of a selected model) that is weight-paintable.
// While the painter is current, the target joint is highlighted on its skeleton and
// every paintable mesh of the scene knows which joint is painted.
//
// Rules it keeps: the target never outlives its skeleton in the tree (the removal of
// the skeleton or of any model above it, which the tree reports only for the top
// model removed, clears it); a change of the skeleton's joint structure clears the
// joint; a stroke that began is closed at the release on exactly the meshes that
// began it, whatever the edit mode has become meanwhile.
//
// The meshes read the brush through a skin_weight_brush the painter keeps in step
// with its properties, so the mesh side knows nothing of the window tool.
#pragma once
#include <vector>

#include <boost/signals2/connection.hpp>

#include "model_editors/paint_editor_base.h"
#include "models/skin/skin_weight_brush.h"

namespace pelarn {

class skeleton;
class skin_weight_paintable;

class skin_weight_painter : public paint_editor_base {
public:
    PELARN_DECLARE_TYPE();

    skin_weight_painter();
    ~skin_weight_painter() override;

    std::string name() const override { return "skin_weight_painter"; }
    wxString title() const override;
    wxString help_text() const override;

    void activate() override;
    void deactivate() override;
    void on_drag_begin(model_view& view) override;
    void on_drag(model_view& view) override;

    skin_weight_paint_type paint_type() const { return paint_type_; }
    void set_paint_type(const skin_weight_paint_type& t) { set_property(paint_type_, t, "paint_type"); }
    float density() const { return density_; }
    void set_density(const float& d) { set_property(density_, d, "density"); }
    pelarn::skeleton* target_skeleton() const { return target_skeleton_; }
    int target_joint_id() const { return target_joint_id_; }
    // The skeleton and joint painted; the joint is -1 whenever the skeleton is null.
    void set_target(pelarn::skeleton* s, int joint_id);

    // Tells every paintable mesh of the whole tree which joint is painted.
    static void announce_current_joint(pelarn::skeleton* s, int joint_id);

    // The weight of a window point for the present stroke step: 0 when the step did
    // not move, 1 on the segment, falling linearly to 0 at "brush_size" pixels.
    double brush_weight(double x, double y) const;

private:
    // The brush the meshes read, answering the weight by the painter's rule.
    class stroke_brush : public skin_weight_brush {
    public:
        explicit stroke_brush(const skin_weight_painter& painter) : painter_(painter) {}
        double brush_weight(double x, double y) const override { return painter_.brush_weight(x, y); }

    private:
        const skin_weight_painter& painter_;
    };

    void update_brush();
    skin_weight_paint_args make_args(model_view& view);
    void on_skeleton_property_changed(const property_event_args& e);

    skin_weight_paint_type paint_type_ = skin_weight_paint_type::replace;
    float density_ = 1.0f;
    pelarn::skeleton* target_skeleton_ = nullptr;
    int target_joint_id_ = -1;
    stroke_brush brush_;
    // The meshes the running stroke began on.
    std::vector<skin_weight_paintable*> targets_;
    boost::signals2::scoped_connection skeleton_connection_;
    boost::signals2::scoped_connection tree_connection_;
};

} // namespace pelarn
