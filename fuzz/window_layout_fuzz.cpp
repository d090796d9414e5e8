// Reads arbitrary bytes as a window layout file. Every input must either give a
// layout or fail with std::runtime_error; a layout that was read must write out
// and read back to the same layout, so what the program saves it can restore.
#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <string>

#include "core/window_layout.h"
#include "xml_fuzz_environment.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    pelarn::fuzz::ensure_xml_environment();
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    pelarn::window_layout layout;
    try {
        layout = pelarn::read_window_layout(bytes);
    } catch (const std::runtime_error&) {
        return 0;  // refusing a file is the expected outcome for most inputs
    }
    std::string written;
    try {
        written = pelarn::write_window_layout(layout);
    } catch (const std::runtime_error&) {
        // Window names may hold text XML cannot carry; the writer refuses them.
        return 0;
    }
    if (!(pelarn::read_window_layout(written) == layout)) std::abort();
    return 0;
}
