// The state of one MQO export that the materials and meshes share while each writes
// its part: the number each material got in the Material chunk, the names already
// taken, and where the file lies (texture paths are written relative to it).
#pragma once
#include <map>
#include <set>
#include <string>
#include <vector>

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

    // Names as the format's double-quoted texts hold them: a double quote would end
    // the text, so it is written as a single quote, and an empty name is read as
    // none (a material as a failure), so it is written as the default name. Line
    // ends and every other byte stand as they are. A changed name is noted in
    // `changed_texts`.
    std::string object_name(const std::string& name) { return quotable_name("object name", name); }
    std::string material_name(const std::string& name) { return quotable_name("material name", name); }
    // The texture file's path as the material line holds it, relative to the folder;
    // false, noted in `changed_texts`, when the line cannot hold it: the line ends at
    // a line end and the path at a double quote. A path that starts with "~" goes
    // behind "./", since the reader takes a leading "~" for the home folder.
    bool texture_path(const std::string& path, const std::string& material, std::string& written);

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
    // One text per name written otherwise than it stands or texture left out, for
    // the warning the export gives once the file is written.
    std::vector<std::string> changed_texts;

private:
    std::string quotable_name(const char* what, const std::string& name);
};

} // namespace pelarn
