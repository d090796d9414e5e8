#include "util/xml_initializer.h"

#include "util/error.h"
#include "util/xml_string.h"

#include <stdexcept>

#include <xercesc/util/PlatformUtils.hpp>
#include <xercesc/util/XMLException.hpp>

namespace pelarn {

xml_initializer::xml_initializer()
{
    try {
        xercesc::XMLPlatformUtils::Initialize();
    } catch (const xercesc::XMLException& e) {
        PELARN_THROW(std::runtime_error, "cannot initialise the XML library: " + to_utf8(e.getMessage()));
    }
}

xml_initializer::~xml_initializer()
{
    // Initialize and Terminate are counted by the library, so nesting is safe.
    xercesc::XMLPlatformUtils::Terminate();
}

} // namespace pelarn
