/*
 * Registers the texture_source base through the abstract-type macro and defines nothing else.
 */
#include "materials/texture_source.h"

namespace pelarn {

PELARN_REGISTER_ABSTRACT_TYPE(texture_source)

} // namespace pelarn
