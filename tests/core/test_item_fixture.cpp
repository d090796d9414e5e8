/*
 * Defines the live count of test_item and registers its type.
 */
#include <gtest/gtest.h>

#include "core/test_item.h"

namespace pelarn::test {

int test_item::live_count = 0;

PELARN_REGISTER_TYPE(test_item)

} // namespace pelarn::test
