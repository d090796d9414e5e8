// The face of the models that the MQO writer writes.
#pragma once
#include <iosfwd>

namespace pelarn {

class mqo_file_info;

class mqo_serializable_model {
public:
    virtual ~mqo_serializable_model() = default;

    virtual void write_mqo(std::ostream& out, mqo_file_info& info) = 0;
};

} // namespace pelarn
