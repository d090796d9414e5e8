// Reads the 3DFACE entities of a DXF text, wherever they stand (in the entities, in
// blocks, in any section), into one unwelded set of mesh arrays: every face gets
// vertices of its own, and the handler welds them afterwards.
//
// The file is a sequence of group pairs, a group code line and a value line. A
// damaged structure (a code that is not a number, a missing value) ends the reading
// where it stands and keeps what was read; a coordinate that is not a number alone
// fails the whole read with its line number. Coordinates are read by the number rule
// of the exchange readers (text_cursor::number_field_here): one that is not finite
// as a float reads as 0, and one too small for a float is 0.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "io/external/numbers_read_as_zero.h"
#include "models/mesh_records.h"

namespace pelarn {

class dxf_file_reader {
public:
    struct faces {
        std::vector<vertex> vertices;
        std::vector<face> faces;
    };

    // One group pair read from `text` at `offset`, which moves past it. False, and
    // the offset unchanged, when no whole pair can be read there.
    static bool read_dxf_pair(std::string_view text, std::size_t& offset, int& code, std::string_view& value);

    // std::runtime_error for a coordinate that is not a number alone. With
    // `read_as_zero`, the lines of coordinates read as 0 are noted in it.
    static faces read(std::string_view text, numbers_read_as_zero* read_as_zero = nullptr);
};

} // namespace pelarn
