// The state of one OBJ export that the meshes share while each writes its group.
#pragma once

namespace pelarn {

class obj_file_info {
public:
    virtual ~obj_file_info() = default;

    // The OBJ number the first vertex of the next mesh gets: vertex numbers count
    // over the whole file.
    int next_vertex_index = 1;
};

} // namespace pelarn
