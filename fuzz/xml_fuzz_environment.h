// What a harness of an XML file reader needs before its first input: wxBase (strings,
// files) and the XML library, set up once for the whole run.
#pragma once
#include <wx/init.h>

#include "util/xml_initializer.h"

namespace pelarn::fuzz {

inline void ensure_xml_environment()
{
    struct environment {
        wxInitializer wx_base;
        xml_initializer xml;
    };
    static environment e;
}

} // namespace pelarn::fuzz
