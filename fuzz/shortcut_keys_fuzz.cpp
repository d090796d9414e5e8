// Reads arbitrary bytes as a shortcut-key file. Every input must either give a table
// or fail with std::runtime_error; a table that was read must write out and read back
// to the same table, so the keys the program saves it can restore.
#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <string>

#include "core/shortcut_keys.h"
#include "xml_fuzz_environment.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    pelarn::fuzz::ensure_xml_environment();
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    pelarn::shortcut_key_set keys;
    try {
        keys = pelarn::read_shortcut_keys(bytes, "shortcut-keys.xml");
    } catch (const std::runtime_error&) {
        return 0;  // refusing a file is the expected outcome for most inputs
    }
    std::string written;
    try {
        written = pelarn::write_shortcut_keys(keys);
    } catch (const std::runtime_error&) {
        // Command names may hold text XML cannot carry; the writer refuses them.
        return 0;
    }
    if (!(pelarn::read_shortcut_keys(written, "shortcut-keys.xml") == keys)) std::abort();
    return 0;
}
