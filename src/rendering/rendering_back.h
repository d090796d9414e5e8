// The renderer's background: an infinitely distant sphere around the scene that
// gives the colour of every ray leaving the scene. Without an image it is two flat
// colours, one for the upper hemisphere (y > 0) and one for the lower; with an image
// it is an environment map in one of two projections. It can also light the scene
// as an area light (image-based lighting) and shoot photons.
//
// The rendering threads call background, illuminate and emit_photon at once; these
// only read the object and take random numbers from the calling thread's scene. The
// setters, the image operations, reset and serialize belong to the GUI thread and
// must not run while a render reads the background.
#pragma once
#include <string>
#include <vector>

#include <wx/image.h>

#include "core/color.h"
#include "core/event_args.h"
#include "core/object.h"
#include "core/vector.h"
#include "rendering/hdri.h"
#include "rendering/photon_emittor.h"
#include "rendering/rendering_light.h"

namespace pelarn {

class document_serializer;

// Projection of the environment image ("Spherical map", "Light probe").
enum class rendering_back_map_type { spherical = 0, probe = 1 };

class rendering_back : public object, public rendering_light, public photon_emittor {
public:
    PELARN_DECLARE_TYPE();

    static constexpr int default_sampling_count = 32;
    static constexpr int thumbnail_size = 80;

    rendering_back();
    rendering_back(const rendering_back&) = delete;
    rendering_back& operator=(const rendering_back&) = delete;
    ~rendering_back() override;

    // Fired synchronously by every change; the sender is this rendering_back.
    property_signal property_changed;

    const color_t<float>& above_color() const { return above_color_; }
    const color_t<float>& below_color() const { return below_color_; }
    float intensity() const { return intensity_; }
    // Stored, saved and shown; nothing computed here reads it.
    bool fit_image_center() const { return fit_image_center_; }
    bool use_ibl() const { return use_ibl_; }
    rendering_back_map_type map_type() const { return map_type_; }
    const hdri& image() const { return image_; }
    bool is_image_loaded() const { return image_.has_pixels(); }
    // Absolute; empty while no image is loaded.
    const std::string& image_filename() const { return image_filename_; }
    // 80 x 80 picture of the image for the panels; not Ok without an image.
    const wxImage& thumbnail() const { return thumbnail_; }

    // Each stores a changed value and fires its property name with the old and the
    // new value; an equal value does nothing.
    void set_above_color(const color_t<float>& value);
    void set_below_color(const color_t<float>& value);
    void set_intensity(float value);
    void set_fit_image_center(bool value);
    // Values below 1 count as 1.
    void set_sampling_count(int value);
    void set_use_ibl(bool value);
    void set_map_type(rendering_back_map_type value);

    // Loads the environment image; relative names are taken from the working folder.
    // A failure changes nothing (the image before stays) and passes the loader's
    // exception on.
    void load_image(const std::string& file_name);
    void delete_image();
    void reset();
    void update_thumbnail();
    void serialize(document_serializer& s);

    // The radiance seen along `direction` (unit length when an image is loaded).
    color_t<float> background(const vector& direction) const;
    // The two projections; both throw std::logic_error "image not loaded" without an
    // image. Pixel coordinates are real numbers, clamped into the image.
    void direction_to_pixel(const vector& direction, float& u, float& v) const;
    vector pixel_to_direction(float u, float v) const;

    // --- rendering_light ---
    int light_type() const override { return area_light_type; }
    int sampling_count() const override { return sampling_count_; }
    color_t<float> illuminate(const ray_hit& hit, rendering_scene& scene, vector& direction,
                              float& pdf) const override;
    void prepare(rendering_scene& scene) override;
    bool is_used_in_rendering() const override { return true; }

    // --- photon_emittor ---
    void prepare_emission(rendering_scene& scene) override;
    float emitted_power() const override;
    void emit_photon(rendering_scene& scene, vector& position, vector& direction, color_t<float>& power,
                     float& pdf) const override;

    // What prepare and prepare_emission computed.
    float upper_probability() const { return upper_probability_; }
    const std::vector<float>& sampling_table() const { return sampling_table_; }
    const vector& emission_center() const { return emission_center_; }
    float emission_radius() const { return emission_radius_; }
    const color_t<float>& average_color() const { return average_color_; }

private:
    // The solid angle that pixel (u, v) covers, given the sine of its polar angle.
    float pixel_solid_angle(float u, float v, float sin_theta) const;
    // The sine of the polar angle of row v, as the sampling table weighs it; 0 for
    // rows that carry no direction of their own.
    float row_sin_theta(int v) const;
    color_t<float> sample_image(rendering_scene& scene, vector& direction, float& pdf) const;
    color_t<float> sample_hemispheres(rendering_scene& scene, vector& direction, float& pdf) const;

    template <class T>
    void store(T& member, const T& value, const char* name);
    void fire_image_changes(const std::string& old_filename, bool was_loaded);

    color_t<float> above_color_;
    color_t<float> below_color_;
    hdri image_;
    std::string image_filename_;
    bool fit_image_center_ = false;
    rendering_back_map_type map_type_ = rendering_back_map_type::spherical;
    float intensity_ = 1.0f;
    int sampling_count_ = default_sampling_count;
    bool use_ibl_ = false;
    wxImage thumbnail_;

    std::vector<float> sampling_table_;
    // False when the image's weighted luminance sums to 0: nothing to sample.
    bool has_distribution_ = false;
    float upper_probability_ = 0.0f;
    vector emission_center_;
    float emission_radius_ = 0.0f;
    color_t<float> average_color_;
};

} // namespace pelarn
