// Reads arbitrary bytes as an OpenEXR file through the colour image. Every input
// must either load or fail with std::invalid_argument (not an OpenEXR file) or
// std::runtime_error (a reading error, which leaves the image empty), and never touch
// memory it does not own.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <string>

#include <OpenEXR/ImfHeader.h>

#include "rendering/hdri.h"

namespace {

// Pictures up to the renderer's limit are refused or read by size alone (the unit
// tests cover the limit); wider or taller ones only cost time that the search
// spends better elsewhere.
constexpr int max_fuzzed_dimension = 256;

const std::string& scratch_path()
{
    static const std::string path = "/tmp/exr_reader_fuzz_" + std::to_string(getpid()) + ".exr";
    return path;
}

// The image code sets the library's size limits once, on its first file; they are
// narrowed after that, so the library refuses large pictures before allocating.
void narrow_size_limits()
{
    static const bool narrowed = [] {
        pelarn::hdri(1, 1).save_exr(scratch_path());
        Imf::Header::setMaxImageSize(max_fuzzed_dimension, max_fuzzed_dimension);
        Imf::Header::setMaxTileSize(max_fuzzed_dimension, max_fuzzed_dimension);
        return true;
    }();
    (void)narrowed;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace pelarn;
    narrow_size_limits();
    {
        std::ofstream out(scratch_path(), std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    hdri image(1, 1);
    try {
        image.load_exr(scratch_path());
    } catch (const std::invalid_argument&) {
        if (image.pixel_count() != 1) std::abort();
    } catch (const std::runtime_error&) {
        if (image.has_pixels()) std::abort();
    }
    return 0;
}
