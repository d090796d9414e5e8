// A drawing context that records every call as one line of text instead of drawing,
// for tests of what models and editors draw.
#pragma once
#include <sstream>
#include <string>
#include <vector>

#include "core/model_view_drawing.h"

namespace pelarn::test {

// Each drawing call ends up as one string in calls, made of the method's name and its values
// separated by blanks. Numbers have the default stream format: 1.0f becomes "1", a bool 1 or 0,
// and 0.1234567f is shortened to 0.123457. Expected texts must be written the same way.
class recording_model_view_drawing : public model_view_drawing {
public:
    // Picking is fixed for the life of the object, so code that draws differently while picking
    // needs a second recorder.
    explicit recording_model_view_drawing(bool picking = false, model_view* view = nullptr)
        : model_view_drawing(view), picking_(picking)
    {
    }

    bool is_picking() const override { return picking_; }
    void set_matrix(const matrix& m) override { record("set_matrix", m.data(), 16); }
    void enable_depth_test(bool on) override { record("enable_depth_test", on); }
    void enable_lighting(bool on) override { record("enable_lighting", on); }
    void enable_face_culling(bool on) override { record("enable_face_culling", on); }
    void enable_texture(bool on) override { record("enable_texture", on); }
    void bind_texture(unsigned int id) override { record("bind_texture", id); }
    void set_layer(int layer) override
    {
        // Kept as well as recorded, because layer() has to answer with the value set last.
        layer_ = layer;
        record("set_layer", layer);
    }
    int layer() const override { return layer_; }
    void set_drawn_element(object* drawn, int element) override
    {
        std::ostringstream os;
        // The cast makes the stream print the address. It differs from run to run, so a test has
        // to build the expected text from the same pointer.
        os << "set_drawn_element " << static_cast<const void*>(drawn) << ' ' << element;
        calls.push_back(os.str());
    }
    void set_color(const color_t<float>& c) override
    {
        // Only r, g and b get into the text.
        const float rgb[] = {c.r, c.g, c.b};
        record("set_color", rgb, 3);
    }
    void set_line_width(float width) override { record("set_line_width", width); }
    void set_point_size(float size) override { record("set_point_size", size); }
    void set_blend(int source_factor, int destination_factor) override
    {
        std::ostringstream os;
        os << "set_blend " << source_factor << ' ' << destination_factor;
        calls.push_back(os.str());
    }
    void set_flat_material(const color_t<float>& c) override
    {
        const float rgb[] = {c.r, c.g, c.b};
        record("set_flat_material", rgb, 3);
    }
    void set_material(int parameter, const color_t<float>& c) override
    {
        std::ostringstream os;
        os << "set_material " << parameter << ' ' << c.r << ' ' << c.g << ' ' << c.b;
        calls.push_back(os.str());
    }
    void set_shininess(float value) override { record("set_shininess", value); }
    void vertex(const vector& p) override
    {
        const float xyz[] = {p.x, p.y, p.z};
        record("vertex", xyz, 3);
    }
    void normal(const vector& n) override
    {
        const float xyz[] = {n.x, n.y, n.z};
        record("normal", xyz, 3);
    }
    void tex_coord(const uv& t) override
    {
        const float st[] = {t.u, t.v};
        record("tex_coord", st, 2);
    }

    // The calls in order, such as "set_color 1 0 0" or "begin 2".
    std::vector<std::string> calls;

protected:
    void begin_primitive(int kind) override { record("begin", kind); }
    void end_primitive() override { calls.push_back("end"); }

private:
    // Takes the calls with a single value; an array with its count goes to the overload below.
    template <class T>
    void record(const char* name, const T& value)
    {
        std::ostringstream os;
        os << name << ' ' << value;
        calls.push_back(os.str());
    }
    void record(const char* name, const float* values, int n)
    {
        std::ostringstream os;
        os << name;
        // The blank goes before each value, so the line ends without one: "vertex 1 2 3".
        for (int i = 0; i < n; ++i) os << ' ' << values[i];
        calls.push_back(os.str());
    }

    bool picking_;
    // Lets layer() answer before the first set_layer.
    int layer_ = default_layer;
};

} // namespace pelarn::test
