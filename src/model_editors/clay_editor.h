// The sculpting brush: every step of a stroke hands a clay_args record to each
// selected model (and each descendant of one) that has the clay face, which moves
// the vertices under the brush along their normals, towards the viewer, along a
// given direction, or towards their neighbours. A stroke is one history group "clay"
// holding one record per changed mesh.
//
// Rules it keeps: the clay type is one of the four kinds (the setter refuses any
// other value, which the meshes could only refuse in the middle of a stroke with the
// group open), and a stroke that began is always closed at the release, exactly on
// the models that began it, whatever the edit mode has become meanwhile.
#pragma once
#include <vector>

#include <boost/signals2/connection.hpp>

#include "model_editors/paint_editor_base.h"
#include "models/tools/clay_args.h"

namespace pelarn {

class clay_applyable;

class clay_editor : public paint_editor_base {
public:
    PELARN_DECLARE_TYPE();

    clay_editor();
    ~clay_editor() override;

    std::string name() const override { return "clay_editor"; }
    wxString title() const override;
    wxString help_text() const override;

    void on_drag_begin(model_view& view) override;
    void on_drag(model_view& view) override;
    void next_mode() override;

    pelarn::clay_type clay_type() const { return clay_type_; }
    // std::logic_error "invalid clay type" for a value outside 0..3; nothing changes.
    void set_clay_type(const pelarn::clay_type& type);
    float move() const { return move_; }
    void set_move(const float& v) { set_property(move_, v, "move"); }
    float smooth() const { return smooth_; }
    void set_smooth(const float& v) { set_property(smooth_, v, "smooth"); }
    vector dir() const { return dir_; }
    void set_dir(const vector& v) { set_property(dir_, v, "dir"); }
    bool select_only() const { return select_only_; }
    void set_select_only(const bool& v) { set_property(select_only_, v, "select_only"); }
    bool accumulate() const { return accumulate_; }
    void set_accumulate(const bool& v) { set_property(accumulate_, v, "accumulate"); }

    // The record of a step in the view, from the present settings and stroke segment.
    clay_args make_args(model_view& view) const;

private:

    pelarn::clay_type clay_type_ = pelarn::clay_type::along_normal;
    float move_ = 10.0f;
    float smooth_ = 0.5f;
    vector dir_ = vector(0.0f, 1.0f, 0.0f);
    bool select_only_ = false;
    bool accumulate_ = false;
    // The models the running stroke began on.
    std::vector<clay_applyable*> targets_;
    boost::signals2::scoped_connection own_connection_;
};

} // namespace pelarn
