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
#include <OpenEXR/ImfRgbaFile.h>

#include "rendering/hdri.h"

namespace {

// As in the RGBE harness: larger pictures only cost time.
constexpr long long max_fuzzed_pixels = 1 << 16;

const std::string& scratch_path()
{
    static const std::string path = "/tmp/exr_reader_fuzz_" + std::to_string(getpid()) + ".exr";
    return path;
}

// The data window's pixel count, read with the limits the image code sets; -1 when
// the library refuses the header.
long long pixel_count_of(const std::string& path)
{
    try {
        Imf::Header::setMaxImageSize(pelarn::max_image_dimension, pelarn::max_image_dimension);
        Imf::Header::setMaxTileSize(pelarn::max_image_dimension, pelarn::max_image_dimension);
        Imf::RgbaInputFile probe(path.c_str());
        const Imath::Box2i w = probe.dataWindow();
        return (static_cast<long long>(w.max.x) - w.min.x + 1) * (static_cast<long long>(w.max.y) - w.min.y + 1);
    } catch (const std::exception&) {
        return -1;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace pelarn;
    {
        std::ofstream out(scratch_path(), std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    if (pixel_count_of(scratch_path()) > max_fuzzed_pixels) return 0;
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
