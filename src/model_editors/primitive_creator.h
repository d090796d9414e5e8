// The editor with which the user makes new polygon meshes of the seven primitive
// shapes. In the views it draws a wire preview of the mesh it would make and a handle
// at the preview's position; drags on the handle move the preview, resize it or
// change its division counts, by the setting mode. Nothing enters the document until
// `create_primitive` (the option panel's "Create"), which is one undo step.
//
// Division counts stay within 1..500. A uniform resize of a preview of size 0 does
// nothing: the resize is relative to the size and would make it not a number, and a
// mesh made from it would carry such vertices into the saved file.
#pragma once
#include <boost/signals2/connection.hpp>

#include "core/vector.h"
#include "model_editors/model_editor.h"
#include "model_editors/xyz_handle.h"

namespace pelarn {

class polygon_mesh;

enum class primitive_type : int { rectangle = 0, box = 1, circle = 2, sphere = 3, cylinder = 4, corn = 5, ring = 6 };
enum class primitive_setting_mode : int { position = 0, size = 1, division = 2 };

class primitive_creator : public model_editor {
public:
    PELARN_DECLARE_TYPE();

    static constexpr int min_division = 1;
    static constexpr int max_division = 500;
    // Division mode changes a count once per this many drag steps.
    static constexpr int steps_per_division = 5;

    primitive_creator();

    std::string name() const override { return "primitive_creator"; }
    wxString title() const override;
    wxString help_text() const override;
    void on_drag(model_view& view) override;
    void draw(model_view_drawing& d) override;
    bool hit_test_handle(int x, int y, int range, model_view& view, object*& handle, int& part, int& layer,
                         float& depth) override;
    void next_mode() override;

    vector pos() const { return pos_; }
    void set_pos(const vector& v) { set_property(pos_, v, "pos"); }
    vector size() const { return size_; }
    void set_size(const vector& v) { set_property(size_, v, "size"); }
    int divx() const { return divx_; }
    void set_divx(const int& n) { set_property(divx_, clamp_division(n), "divx"); }
    int divy() const { return divy_; }
    void set_divy(const int& n) { set_property(divy_, clamp_division(n), "divy"); }
    int divz() const { return divz_; }
    void set_divz(const int& n) { set_property(divz_, clamp_division(n), "divz"); }
    pelarn::primitive_type primitive_type() const { return primitive_type_; }
    void set_primitive_type(const pelarn::primitive_type& t) { set_property(primitive_type_, t, "primitive_type"); }
    primitive_setting_mode setting_mode() const { return setting_mode_; }
    void set_setting_mode(const primitive_setting_mode& m) { set_property(setting_mode_, m, "setting_mode"); }

    // Makes the mesh of the current settings; std::runtime_error "invalid primitive
    // type" before anything is recorded for a type outside 0..6. One history group
    // "create primitive": optionally adds it to the document, names it and links it
    // after the main selection, and selects it.
    polygon_mesh* create_primitive(bool add_to_document, bool insert_into_tree, bool select);

    xyz_handle& handle() { return handle_; }

private:
    static int clamp_division(int n);
    void on_property_changed(const property_event_args& e);
    void draw_preview(model_view_drawing& d);

    vector pos_;
    vector size_{1000.0f, 1000.0f, 1000.0f};
    int divx_ = 8;
    int divy_ = 8;
    int divz_ = 8;
    pelarn::primitive_type primitive_type_ = pelarn::primitive_type::rectangle;
    primitive_setting_mode setting_mode_ = primitive_setting_mode::position;
    xyz_handle handle_{xyz_handle::cone_tips};
    int step_counter_ = 0;
    boost::signals2::scoped_connection own_connection_;
};

} // namespace pelarn
