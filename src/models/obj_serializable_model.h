// The face of the models that the OBJ writer writes.
#pragma once
#include <iosfwd>

namespace pelarn {

class obj_file_info;

class obj_serializable_model {
public:
    virtual ~obj_serializable_model() = default;

    virtual void write_obj(std::ostream& out, obj_file_info& info) = 0;
};

} // namespace pelarn
