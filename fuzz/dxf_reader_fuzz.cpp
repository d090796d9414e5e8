// Reads arbitrary bytes as a DXF text and builds the welded mesh an import would
// add, outside any document. Every input must either give a mesh whose faces name
// only its own vertices or fail with std::runtime_error, and never touch memory it
// does not own.
#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <string_view>

#include "io/external/dxf_file_handler.h"
#include "models/polygon_mesh.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    try {
        const auto mesh = pelarn::dxf_file_handler::read_mesh(text);
        for (const pelarn::face& f : mesh->faces())
            for (int k = 0; k < f.angle_count; ++k)
                if (f.vertex_indices[k] < 0 || f.vertex_indices[k] >= mesh->vertex_count()) std::abort();
    } catch (const std::runtime_error&) {
    }
    return 0;
}
