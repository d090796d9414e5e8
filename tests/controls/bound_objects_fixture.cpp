/*
 * Registers the two test document types, once for the whole program.
 */
#include "controls/bound_objects.h"

namespace pelarn::test {

PELARN_REGISTER_TYPE(lamp)
PELARN_REGISTER_TYPE(shade)

} // namespace pelarn::test
