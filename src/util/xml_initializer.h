// Keeps the XML library initialised for its lifetime. The application holds one
// for its whole run; test programs initialise the library in their entry.
#pragma once
#include <boost/noncopyable.hpp>

namespace pelarn {

class xml_initializer : private boost::noncopyable {
public:
    // std::runtime_error when the library cannot start.
    xml_initializer();
    ~xml_initializer();
};

} // namespace pelarn
