#include "io/external/mqo_file_info.h"

#include <filesystem>
#include <stdexcept>

#include "util/error.h"

namespace pelarn {

mqo_file_info::mqo_file_info(std::string path) : file_path(std::move(path)) { material_indices[nullptr] = -1; }

std::string mqo_file_info::unique_name(std::set<std::string>& names, const std::string& name)
{
    if (names.insert(name).second) return name;
    for (unsigned long long n = 2;; ++n) {
        std::string candidate = name + std::to_string(n);
        if (names.insert(candidate).second) return candidate;
    }
}

int mqo_file_info::material_index(const material* m) const
{
    const auto it = material_indices.find(m);
    return it == material_indices.end() ? -1 : it->second;
}

std::string mqo_file_info::directory() const
{
    return std::filesystem::path(file_path).parent_path().string();
}

std::string mqo_file_info::make_relative_path(const std::string& path) const
{
    const std::filesystem::path relative =
        std::filesystem::path(path).lexically_normal().lexically_relative(std::filesystem::path(directory()).lexically_normal());
    if (relative.empty()) PELARN_THROW(std::runtime_error, "make_relative_path failed");
    return relative.string();
}

} // namespace pelarn
