// The test program of the application layer starts the application once, as the
// command-line road does, with a per-user folder of its own: HOME points to a fresh
// temporary folder whose ".pelarn/config.xml" holds `history_size` 12.
#pragma once
#include <string>

namespace pelarn::test {

constexpr int configured_history_size = 12;

// The temporary HOME of this test program.
const std::string& test_home();

} // namespace pelarn::test
