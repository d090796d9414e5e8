// Reads arbitrary bytes as a Metasequoia text document into materials and meshes
// outside any document, without reading texture images (a file name in the input
// must not open files). Every input must either be read, with faces and edges that
// name only their mesh's vertices, or fail with std::runtime_error (or
// std::invalid_argument for a mirror axis no mesh has), and never touch memory it
// does not own.
#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <string_view>

#include "io/external/mqo_file_reader.h"
#include "materials/normal_material.h"
#include "materials/texture_image.h"
#include "models/polygon_mesh.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    pelarn::mqo_file_reader reader("/nonexistent/fuzz.mqo");
    reader.set_image_loader([](const std::string&) { return std::unique_ptr<pelarn::texture_image>(); });
    try {
        const auto read = reader.read(text);
        for (const auto& m : read.objects) {
            const auto& mesh = static_cast<const pelarn::polygon_mesh&>(*m.item);
            for (const pelarn::face& f : mesh.faces())
                for (int k = 0; k < f.angle_count; ++k)
                    if (f.vertex_indices[k] < 0 || f.vertex_indices[k] >= mesh.vertex_count()) std::abort();
            for (const pelarn::edge& e : mesh.edges())
                if (e.vertex_indices[0] < 0 || e.vertex_indices[0] >= mesh.vertex_count() ||
                    e.vertex_indices[1] < 0 || e.vertex_indices[1] >= mesh.vertex_count())
                    std::abort();
        }
    } catch (const std::runtime_error&) {
    } catch (const std::invalid_argument&) {
    }
    return 0;
}
