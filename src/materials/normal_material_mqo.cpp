// A normal material as one line of an MQO file's Material chunk: the colour and the
// amounts the format has, and the first image layer of each of the three kinds the
// format knows (tex, aplane, bump), with the image's path relative to the file.
#include <ostream>

#include "io/external/mqo_file_info.h"
#include "materials/normal_material.h"
#include "materials/texture_image.h"

namespace pelarn {

void normal_material::write_mqo_material(std::ostream& out, mqo_file_info& info)
{
    out << "\t\"" << info.unique_material_name(name()) << "\" ";
    out.precision(3);
    out << "col(" << diffuse_color_.r << " " << diffuse_color_.g << " " << diffuse_color_.b << " "
        << 1.0f - transparency_ << ") "
        << "dif(" << diffuse_ << ") "
        << "amb(" << 0.25 << ") "
        << "emi(" << radiance_ << ") "
        << "spc(" << specular_ << ") ";
    out.precision(2);
    out << "power(" << specular_sharpness_ << ")";

    bool tex = false;
    bool aplane = false;
    bool bump = false;
    for (texture* layer : textures_) {
        const auto* image = dynamic_cast<const texture_image*>(layer->source());
        if (!image) continue;
        switch (layer->texture_type()) {
        case pelarn::texture_type::Diffuse:
            if (tex) break;
            tex = true;
            out << " tex(\"" << info.make_relative_path(image->filename()) << "\") ";
            break;
        case pelarn::texture_type::Transmission:
            if (aplane) break;
            aplane = true;
            out << "aplane(\"" << info.make_relative_path(image->filename()) << "\") ";
            break;
        case pelarn::texture_type::Bump:
            if (bump) break;
            bump = true;
            out << "bump(\"" << info.make_relative_path(image->filename()) << "\") ";
            break;
        default: break;
        }
    }
}

} // namespace pelarn
