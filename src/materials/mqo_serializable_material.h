// The face of the materials that the MQO writer writes as lines of its Material chunk.
#pragma once
#include <iosfwd>

namespace pelarn {

class mqo_file_info;
class texture_source;

class mqo_serializable_material {
public:
    virtual ~mqo_serializable_material() = default;

    // One material line, without its line end.
    virtual void write_mqo_material(std::ostream& out, mqo_file_info& info) = 0;
    // Whether that line holds every texture layer of the material.
    virtual bool mqo_keeps_every_layer() const = 0;
    // Whether that line names the image source.
    virtual bool mqo_names_image(const texture_source& image) const = 0;
};

} // namespace pelarn
