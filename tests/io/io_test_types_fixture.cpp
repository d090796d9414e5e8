/*
 * Registers the io test classes with the type system, io_abstract through the abstract macro.
 */
#include "io/io_test_types.h"

namespace pelarn::test {

PELARN_REGISTER_TYPE(io_node)
PELARN_REGISTER_TYPE(io_leaf)
PELARN_REGISTER_TYPE(io_refusing)
PELARN_REGISTER_ABSTRACT_TYPE(io_abstract)
PELARN_REGISTER_TYPE(io_not_data)

} // namespace pelarn::test
