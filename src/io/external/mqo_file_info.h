// The state of one MQO export that the materials and meshes share while each writes
// its part: the number each material got in the Material chunk, the names already
// taken, and where the file lies (texture paths are written relative to it).
#pragma once
#include <map>
#include <set>
#include <string>

namespace pelarn {

class material;

class mqo_file_info {
public:
    explicit mqo_file_info(std::string file_path);
    virtual ~mqo_file_info() = default;

    // The name itself while it is free, else the name followed by 2, 3, ... whichever
    // comes first that is free; the result is taken from then on.
    static std::string unique_name(std::set<std::string>& names, const std::string& name);
    std::string unique_object_name(const std::string& name) { return unique_name(object_names, name); }
    std::string unique_material_name(const std::string& name) { return unique_name(material_names, name); }

    // The material's number in the Material chunk; -1 for none and for a material
    // that was not written.
    int material_index(const material* m) const;

    // The folder of the file being written.
    std::string directory() const;
    // The path relative to that folder; std::runtime_error "make_relative_path
    // failed" when it has no relative form.
    std::string make_relative_path(const std::string& path) const;

    std::map<const material*, int> material_indices;
    std::set<std::string> object_names;
    std::set<std::string> material_names;
    std::string file_path;
};

} // namespace pelarn
