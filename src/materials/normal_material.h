// The document's one kind of material: fourteen colour and amount properties, an
// ordered list of texture layers, and a small thumbnail kept up to date with both.
#pragma once
#include <map>

#include <boost/signals2/connection.hpp>
#include <wx/image.h>

#include "core/document_data_list_of.h"
#include "materials/displacement_material.h"
#include "materials/material.h"
#include "materials/mqo_serializable_material.h"
#include "materials/texture.h"

namespace pelarn {

class normal_material : public material, public displacement_material, public mqo_serializable_material {
public:
    PELARN_DECLARE_TYPE();

    using texture_list = document_data_list_of<texture>;

    normal_material();
    // Clones the layers too; they join the document when the original is in it.
    normal_material(const normal_material& other);
    normal_material& operator=(const normal_material&) = delete;
    ~normal_material() override;

    normal_material* clone() const override;
    void serialize(document_serializer& s) override;
    // A new material renders its first thumbnail when it is first asked for: one
    // read from a file changes every property right after it is made and renders
    // its thumbnail then.
    wxImage thumbnail() const override;
    // Always the thumbnail size of every material, asked for or not.
    wxSize thumbnail_size() const override;
    // Its line of an MQO file's Material chunk (normal_material_mqo.cpp).
    void write_mqo_material(std::ostream& out, mqo_file_info& info) override;
    bool mqo_keeps_every_layer() const override;
    bool mqo_names_image(const texture_source& image) const override;

    // Undoable properties; no value is clamped.
    float diffuse() const { return diffuse_; }
    void set_diffuse(const float& value);
    color_t<float> diffuse_color() const { return diffuse_color_; }
    void set_diffuse_color(const color_t<float>& value);
    float specular() const { return specular_; }
    void set_specular(const float& value);
    color_t<float> specular_color() const { return specular_color_; }
    void set_specular_color(const color_t<float>& value);
    float specular_sharpness() const { return specular_sharpness_; }
    void set_specular_sharpness(const float& value);
    float reflection() const { return reflection_; }
    void set_reflection(const float& value);
    color_t<float> reflection_color() const { return reflection_color_; }
    void set_reflection_color(const color_t<float>& value);
    float transparency() const { return transparency_; }
    void set_transparency(const float& value);
    color_t<float> transparency_color() const { return transparency_color_; }
    void set_transparency_color(const color_t<float>& value);
    float refraction() const { return refraction_; }
    void set_refraction(const float& value);
    float radiance() const { return radiance_; }
    void set_radiance(const float& value);
    color_t<float> radiance_color() const { return radiance_color_; }
    void set_radiance_color(const color_t<float>& value);
    float backlight() const { return backlight_; }
    void set_backlight(const float& value);
    color_t<float> backlight_color() const { return backlight_color_; }
    void set_backlight_color(const color_t<float>& value);

    // While true the thumbnail is not remade; setting it back to false remakes it.
    // Not undoable: it only spares renders while many values are set in a row.
    bool suspend_thumbnail() const { return suspend_thumbnail_; }
    void set_suspend_thumbnail(bool suspend);

    // The layers, in blending order; panels, file readers and scripts edit it.
    texture_list& textures() { return textures_; }
    const texture_list& textures() const { return textures_; }

    // What the model view sets for this material's faces.
    gl_material_settings gl_material(bool textured) const;
    void set_gl_material(model_view_drawing& drawing, bool textured) const override;

    color_t<float> shade(ray_hit& hit, rendering_scene& scene) const override;
    bsdf* make_bsdf(const ray_hit& hit, rendering_scene& scene) const override;
    bool is_trimmed(const ray_hit& hit) const override;
    // True while a trimming layer with a source is present: only such a layer cuts.
    bool may_trim() const override;
    float displacement(const uv& coord, const vector& position) const override;

private:
    void connect();
    void update_thumbnail();
    void on_property_changed(const property_event_args& e);
    void on_textures_changed(const collection_changed_args<texture*>& e);
    void on_texture_changed(const property_event_args& e);

    float diffuse_ = 1.0f;
    color_t<float> diffuse_color_ = color_t<float>::white();
    float specular_ = 0.2f;
    color_t<float> specular_color_ = color_t<float>::white();
    float specular_sharpness_ = 30.0f;
    float reflection_ = 0.0f;
    color_t<float> reflection_color_ = color_t<float>::white();
    float transparency_ = 0.0f;
    color_t<float> transparency_color_ = color_t<float>::white();
    float refraction_ = 1.0f;
    float radiance_ = 0.0f;
    color_t<float> radiance_color_ = color_t<float>::white();
    float backlight_ = 0.0f;
    color_t<float> backlight_color_ = color_t<float>::white();

    texture_list textures_{""};
    mutable wxImage thumbnail_;
    // True until the first thumbnail is rendered.
    mutable bool thumbnail_due_ = false;
    bool suspend_thumbnail_ = false;

    // Declared after the list so they are cut before it goes.
    std::map<texture*, boost::signals2::connection> layer_connections_;
    boost::signals2::scoped_connection textures_connection_;
    boost::signals2::scoped_connection own_connection_;
};

} // namespace pelarn
