// The state of one OBJ export that the meshes share while each writes its group.
#pragma once
#include <string>
#include <vector>

namespace pelarn {

class obj_file_info {
public:
    virtual ~obj_file_info() = default;

    // The name as a "g" line holds it, so that it reads back as one name: the reader
    // takes the rest of the line after the blanks behind the keyword, so line ends
    // are written as blanks and leading blanks are left out, and a line without a
    // name gives the default name, so that is written for an empty one. A name
    // written otherwise than it stands is noted in `changed_names`.
    std::string group_name(const std::string& name);

    // The OBJ number the first vertex of the next mesh gets: vertex numbers count
    // over the whole file.
    int next_vertex_index = 1;
    // One text per name written otherwise than it stands, for the warning the
    // export gives once the file is written.
    std::vector<std::string> changed_names;
};

} // namespace pelarn
