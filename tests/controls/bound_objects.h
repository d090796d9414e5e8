// Small document items whose properties the property boxes bind to in the tests.
#pragma once
#include <map>
#include <string>

#include <wx/bitmap.h>

#include "core/color.h"
#include "core/document_data.h"
#include "core/uv.h"
#include "core/vector.h"

namespace pelarn::test {

// A lamp with one property of every kind a box binds. Every setter counts its calls
// by property name; "power" is clamped to 0..10 the way real setters correct values.
class lamp : public document_data {
public:
    PELARN_DECLARE_TYPE();

    enum kind_type { point = 0, spot = 1, area = 2 };

    bool on() const { return on_; }
    void set_on(const bool& v) { count("on"); set_property(this, on_, v, "on", &lamp::on, &lamp::set_on); }
    int steps() const { return steps_; }
    void set_steps(const int& v) { count("steps"); set_property(this, steps_, v, "steps", &lamp::steps, &lamp::set_steps); }
    float power() const { return power_; }
    void set_power(const float& v)
    {
        count("power");
        const float clamped = v < 0.0f ? 0.0f : (v > 10.0f ? 10.0f : v);
        set_property(this, power_, clamped, "power", &lamp::power, &lamp::set_power);
    }
    kind_type kind() const { return kind_; }
    void set_kind(const kind_type& v) { count("kind"); set_property(this, kind_, v, "kind", &lamp::kind, &lamp::set_kind); }
    color_t<float> tint() const { return tint_; }
    void set_tint(const color_t<float>& v) { count("tint"); set_property(this, tint_, v, "tint", &lamp::tint, &lamp::set_tint); }
    uv offset() const { return offset_; }
    void set_offset(const uv& v) { count("offset"); set_property(this, offset_, v, "offset", &lamp::offset, &lamp::set_offset); }
    vector position() const { return position_; }
    void set_position(const vector& v)
    {
        count("position");
        set_property(this, position_, v, "position", &lamp::position, &lamp::set_position);
    }
    wxBitmap preview() const { return preview_; }
    // Display only: changed by the lamp itself, announced like any property.
    void change_preview(const wxBitmap& b)
    {
        preview_ = b;
        raise_property_changed("preview", boost::any(b));
    }

    document_data* clone() const override { return new lamp(*this); }

    // Setter calls per property name.
    std::map<std::string, int> calls;

private:
    void count(const std::string& name) { ++calls[name]; }

    bool on_ = false;
    int steps_ = 0;
    float power_ = 1.0f;
    kind_type kind_ = point;
    color_t<float> tint_{1.0f, 1.0f, 1.0f};
    uv offset_;
    vector position_;
    wxBitmap preview_;
};

// Another class, for panels that are handed an object they do not show.
class shade : public document_data {
public:
    PELARN_DECLARE_TYPE();
    document_data* clone() const override { return new shade(*this); }
};

} // namespace pelarn::test
