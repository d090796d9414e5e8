// A normal material as one line of an MQO file's Material chunk: the colour and the
// amounts the format has, and the first image layer of each of the three kinds the
// format knows (tex, aplane, bump), with the image's path relative to the file.
#include <ostream>
#include <string>
#include <vector>

#include "io/external/mqo_file_info.h"
#include "materials/normal_material.h"
#include "materials/texture_image.h"

namespace pelarn {

namespace {

// The layers the material's line names, in layer order: the first image layer of
// each kind the format has.
std::vector<const texture*> mqo_layers(const normal_material::texture_list& layers)
{
    std::vector<const texture*> written;
    bool tex = false;
    bool aplane = false;
    bool bump = false;
    for (int i = 0; i < layers.size(); ++i) {
        const texture* layer = layers.at(i);
        if (!dynamic_cast<const texture_image*>(layer->source())) continue;
        bool* taken = nullptr;
        switch (layer->texture_type()) {
        case pelarn::texture_type::Diffuse: taken = &tex; break;
        case pelarn::texture_type::Transmission: taken = &aplane; break;
        case pelarn::texture_type::Bump: taken = &bump; break;
        default: break;
        }
        if (!taken || *taken) continue;
        *taken = true;
        written.push_back(layer);
    }
    return written;
}

} // namespace

bool normal_material::mqo_keeps_every_layer() const
{
    return static_cast<int>(mqo_layers(textures_).size()) == textures_.size();
}

bool normal_material::mqo_names_image(const texture_source& image) const
{
    for (const texture* layer : mqo_layers(textures_))
        if (layer->source() == &image) return true;
    return false;
}

void normal_material::write_mqo_material(std::ostream& out, mqo_file_info& info)
{
    const std::string written_name = info.unique_material_name(info.material_name(name()));
    out << "\t\"" << written_name << "\" ";
    out.precision(3);
    out << "col(" << diffuse_color_.r << " " << diffuse_color_.g << " " << diffuse_color_.b << " "
        << 1.0f - transparency_ << ") "
        << "dif(" << diffuse_ << ") "
        << "amb(" << 0.25 << ") "
        << "emi(" << radiance_ << ") "
        << "spc(" << specular_ << ") ";
    out.precision(2);
    out << "power(" << specular_sharpness_ << ")";

    for (const texture* layer : mqo_layers(textures_)) {
        std::string file;
        if (!info.texture_path(static_cast<const texture_image*>(layer->source())->filename(), written_name, file))
            continue;
        switch (layer->texture_type()) {
        case pelarn::texture_type::Diffuse: out << " tex(\"" << file << "\") "; break;
        case pelarn::texture_type::Transmission: out << "aplane(\"" << file << "\") "; break;
        case pelarn::texture_type::Bump: out << "bump(\"" << file << "\") "; break;
        default: break;
        }
    }
}

} // namespace pelarn
