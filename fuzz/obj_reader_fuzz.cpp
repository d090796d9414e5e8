// Reads arbitrary bytes as the text of a Wavefront OBJ file and builds the welded
// meshes an import would add, outside any document. Every input must either give
// meshes whose faces name only their own vertices or fail with std::runtime_error,
// and never touch memory it does not own. The reader cut into parts (as a large
// file is read, on threads) must give the same groups or the same error.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "io/external/obj_file_handler.h"
#include "io/external/obj_file_reader.h"
#include "models/polygon_mesh.h"

namespace {

using obj_fuzz_groups = std::vector<pelarn::obj_file_reader::group>;

// The groups, or the error's text as the one group's name.
obj_fuzz_groups obj_fuzz_read(std::string_view text, std::size_t parts)
{
    try {
        return parts == 0 ? pelarn::obj_file_reader::read(text) : pelarn::obj_file_reader::read_in_parts(text, parts);
    } catch (const std::runtime_error& e) {
        obj_fuzz_groups failed(1);
        failed[0].name = std::string("error: ") + e.what();
        return failed;
    }
}

bool obj_fuzz_same(const obj_fuzz_groups& a, const obj_fuzz_groups& b)
{
    if (a.size() != b.size()) return false;
    for (std::size_t g = 0; g < a.size(); ++g) {
        if (a[g].name != b[g].name || a[g].named != b[g].named) return false;
        if (a[g].vertices.size() != b[g].vertices.size() || a[g].faces.size() != b[g].faces.size()) return false;
        for (std::size_t i = 0; i < a[g].vertices.size(); ++i)
            if (std::memcmp(&a[g].vertices[i].pos, &b[g].vertices[i].pos, sizeof(pelarn::vector)) != 0) return false;
        for (std::size_t i = 0; i < a[g].faces.size(); ++i) {
            const pelarn::face& x = a[g].faces[i];
            const pelarn::face& y = b[g].faces[i];
            if (x.angle_count != y.angle_count) return false;
            for (int k = 0; k < x.angle_count; ++k)
                if (x.vertex_indices[k] != y.vertex_indices[k] ||
                    std::memcmp(&x.uv_list[k], &y.uv_list[k], sizeof(pelarn::uv)) != 0)
                    return false;
        }
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    try {
        for (const auto& m : pelarn::obj_file_handler::read_meshes(text)) {
            const auto& mesh = static_cast<const pelarn::polygon_mesh&>(*m.item);
            for (const pelarn::face& f : mesh.faces())
                for (int k = 0; k < f.angle_count; ++k)
                    if (f.vertex_indices[k] < 0 || f.vertex_indices[k] >= mesh.vertex_count()) std::abort();
        }
    } catch (const std::runtime_error&) {
    }
    if (!obj_fuzz_same(obj_fuzz_read(text, 0), obj_fuzz_read(text, 3))) std::abort();
    return 0;
}
