#include "materials/normal_material.h"

#include "core/document.h"
#include "core/model_view_drawing.h"
#include "io/document_serializer.h"
#include "materials/gl_texture.h"
#include "materials/material_thumbnail.h"
#include "materials/texture_source.h"

namespace pelarn {

PELARN_REGISTER_TYPE(normal_material)

namespace {

// True while the document empties itself: its materials go with it, so none of
// them renders a thumbnail for the layers that leave before it. A material that
// outlives the emptying renders its thumbnail when it is next asked for.
bool document_emptying = false;

void watch_document_emptying()
{
    static bool watching = false;
    if (watching) return;
    watching = true;
    document::instance().initializing.connect([](event_args) { document_emptying = true; });
    document::instance().initialized.connect([](event_args) { document_emptying = false; });
}

} // namespace

normal_material::normal_material()
{
    watch_document_emptying();
    connect();
    thumbnail_due_ = true;
}

normal_material::normal_material(const normal_material& other)
    : material(other), diffuse_(other.diffuse_), diffuse_color_(other.diffuse_color_), specular_(other.specular_),
      specular_color_(other.specular_color_), specular_sharpness_(other.specular_sharpness_),
      reflection_(other.reflection_), reflection_color_(other.reflection_color_), transparency_(other.transparency_),
      transparency_color_(other.transparency_color_), refraction_(other.refraction_), radiance_(other.radiance_),
      radiance_color_(other.radiance_color_), backlight_(other.backlight_), backlight_color_(other.backlight_color_)
{
    // Listening before the layers arrive, so the copy follows its own layers'
    // later changes; one thumbnail at the end.
    connect();
    suspend_thumbnail_ = true;
    const bool in_document = other.is_in_document();
    for (texture* layer : other.textures_) {
        texture* copy = layer->clone();
        if (in_document) document::instance().add_data(copy);
        textures_.push_back(copy);
    }
    suspend_thumbnail_ = false;
    update_thumbnail();
}

normal_material::~normal_material()
{
    for (auto& c : layer_connections_) c.second.disconnect();
}

normal_material* normal_material::clone() const
{
    return new normal_material(*this);
}

void normal_material::connect()
{
    own_connection_ = property_changed.connect([this](property_event_args e) { on_property_changed(e); });
    textures_connection_ = textures_.collection_changed.connect(
        [this](const collection_changed_args<texture*>& e) { on_textures_changed(e); });
}

// `rule` beyond finiteness: an emission below zero would make negative pixels.
#define PELARN_MATERIAL_SETTER(value_type, property, rule)                                                    \
    void normal_material::set_##property(const value_type& value)                                             \
    {                                                                                                        \
        set_property(this, property##_, value, #property, &normal_material::property,                         \
                     &normal_material::set_##property, rule);                                                 \
    }

PELARN_MATERIAL_SETTER(float, diffuse, nullptr)
PELARN_MATERIAL_SETTER(color_t<float>, diffuse_color, nullptr)
PELARN_MATERIAL_SETTER(float, specular, nullptr)
PELARN_MATERIAL_SETTER(color_t<float>, specular_color, nullptr)
PELARN_MATERIAL_SETTER(float, specular_sharpness, nullptr)
PELARN_MATERIAL_SETTER(float, reflection, nullptr)
PELARN_MATERIAL_SETTER(color_t<float>, reflection_color, nullptr)
PELARN_MATERIAL_SETTER(float, transparency, nullptr)
PELARN_MATERIAL_SETTER(color_t<float>, transparency_color, nullptr)
PELARN_MATERIAL_SETTER(float, refraction, nullptr)
PELARN_MATERIAL_SETTER(color_t<float>, radiance_color, &value_rules::emission)
PELARN_MATERIAL_SETTER(float, backlight, nullptr)
PELARN_MATERIAL_SETTER(color_t<float>, backlight_color, nullptr)
PELARN_MATERIAL_SETTER(float, radiance, &value_rules::emission)

#undef PELARN_MATERIAL_SETTER

void normal_material::set_suspend_thumbnail(bool suspend)
{
    if (suspend == suspend_thumbnail_) return;
    // A suspended thumbnail shows the look from before the suspension. Rendered on
    // demand, a picture nobody has asked for since the last change is not made for
    // this: a file reader suspends every new material it fills in.
    if (suspend && !material_thumbnails_on_demand()) thumbnail();
    const bool old = suspend_thumbnail_;
    suspend_thumbnail_ = suspend;
    raise_property_changed("suspend_thumbnail", old, suspend);
}

void normal_material::serialize(document_serializer& s)
{
    // Absent properties keep their current values.
    s.property("diffuse", diffuse_, diffuse_);
    s.property("diffuse_color", diffuse_color_, diffuse_color_);
    s.property("specular", specular_, specular_);
    s.property("specular_color", specular_color_, specular_color_);
    s.property("specular_sharpness", specular_sharpness_, specular_sharpness_);
    s.property("reflection", reflection_, reflection_);
    s.property("reflection_color", reflection_color_, reflection_color_);
    s.property("transparency", transparency_, transparency_);
    s.property("transparency_color", transparency_color_, transparency_color_);
    s.property("refraction", refraction_, refraction_);
    s.property("radiance", radiance_, radiance_, &value_rules::emission);
    s.property("radiance_color", radiance_color_, radiance_color_, &value_rules::emission);
    s.property("backlight", backlight_, backlight_);
    s.property("backlight_color", backlight_color_, backlight_color_);
    if (s.is_serializing()) {
        auto writer = s.write_reflist<texture>("textures");
        for (texture* layer : textures_) writer.add(layer);
    } else {
        // The "all" event after reading remakes the thumbnail once for the whole
        // material, not once for every layer that arrives.
        const bool was_suspended = suspend_thumbnail_;
        suspend_thumbnail_ = true;
        try {
            auto reader = s.read_reflist<texture>("textures");
            while (reader.has_more()) {
                texture* layer = reader.next();
                if (layer) textures_.push_back(layer);
            }
        } catch (...) {
            suspend_thumbnail_ = was_suspended;
            throw;
        }
        suspend_thumbnail_ = was_suspended;
    }
    document_data::serialize(s);
}

wxImage normal_material::thumbnail() const
{
    if (thumbnail_due_) {
        thumbnail_due_ = false;
        thumbnail_ = render_material_thumbnail(*this, material_thumbnail_size, material_thumbnail_size);
    }
    return thumbnail_;
}

wxSize normal_material::thumbnail_size() const
{
    // A failed render and a missing renderer give a picture of this size too.
    return wxSize(material_thumbnail_size, material_thumbnail_size);
}

void normal_material::update_thumbnail()
{
    if (suspend_thumbnail_) return;
    if (document_emptying) {
        thumbnail_due_ = true;
        return;
    }
    if (material_thumbnails_on_demand()) {
        // The listeners hear of the change, with no picture yet, and ask for the
        // new one when they show it.
        thumbnail_due_ = true;
        raise_property_changed("thumbnail");
        return;
    }
    const wxImage old = thumbnail_;
    thumbnail_due_ = false;
    thumbnail_ = render_material_thumbnail(*this, material_thumbnail_size, material_thumbnail_size);
    raise_property_changed("thumbnail", boost::any(old), boost::any(thumbnail_));
}

void normal_material::on_property_changed(const property_event_args& e)
{
    if (!e.is_all() && (e.name() == "name" || e.name() == "select" || e.name() == "thumbnail")) return;
    update_thumbnail();
}

void normal_material::on_textures_changed(const collection_changed_args<texture*>& e)
{
    for (const auto& change : e.changes()) {
        texture* layer = change.item;
        auto& slot = layer_connections_[layer];
        slot.disconnect();
        if (change.is_addition())
            slot = layer->property_changed.connect([this](property_event_args a) { on_texture_changed(a); });
        else
            layer_connections_.erase(layer);
    }
    update_thumbnail();
}

void normal_material::on_texture_changed(const property_event_args&)
{
    update_thumbnail();
}

gl_material_settings normal_material::gl_material(bool textured) const
{
    gl_material_settings s;
    s.specular = specular_color_ * specular_;
    s.shininess = specular_sharpness_;
    s.emission = radiance_color_ * radiance_;
    s.ambient_diffuse = diffuse_color_ * diffuse_;
    if (!textured || textures_.size() == 0) return s;
    texture* layer = textures_.at(0);
    for (texture* t : textures_) {
        if (t->select()) {
            layer = t;
            break;
        }
    }
    // Only pictures have an OpenGL texture; a picture that is missing draws as the
    // untextured colour rather than as white.
    const auto* picture = dynamic_cast<const gl_texture*>(layer->source());
    const unsigned int id = picture ? picture->gl_texture_id() : 0;
    if (id != 0) {
        s.ambient_diffuse = color_t<float>::white();
        s.texture_id = id;
    }
    return s;
}

void normal_material::set_gl_material(model_view_drawing& drawing, bool textured) const
{
    const gl_material_settings s = gl_material(textured);
    // Every parameter is sent, so nothing of the face drawn before (another material,
    // the selected colour) stays on this one.
    drawing.set_specular(s.specular);
    drawing.set_shininess(s.shininess);
    drawing.set_emission(s.emission);
    drawing.set_material_color(s.ambient_diffuse);
    drawing.enable_texture(s.texture_id != 0);
    if (s.texture_id != 0) drawing.bind_texture(s.texture_id);
}

} // namespace pelarn
