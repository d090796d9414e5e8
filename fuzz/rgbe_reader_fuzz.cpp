// Reads arbitrary bytes as a Radiance picture, once through the RGBE module on a
// memory stream and once as a ".hdr" file through the colour image. Every input
// must either load or fail with std::runtime_error, and never touch memory it does
// not own.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "rendering/hdri.h"
#include "rendering/rgbe_file.h"

namespace {

// Pictures up to the renderer's limit are refused or read correctly by size alone
// (the unit tests cover the limit); above this many pixels an input only costs
// time that the search spends better elsewhere.
constexpr long long max_fuzzed_pixels = 1 << 16;

const std::string& scratch_path()
{
    static const std::string path = "/tmp/rgbe_reader_fuzz_" + std::to_string(getpid()) + ".hdr";
    return path;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace pelarn;
    if (size == 0) return 0;
    std::vector<std::uint8_t> bytes(data, data + size);
    std::FILE* stream = fmemopen(bytes.data(), bytes.size(), "rb");
    if (!stream) return 0;
    int width = 0;
    int height = 0;
    rgbe_header_info info;
    const bool header_read = rgbe_read_header(stream, &width, &height, &info) == 0;
    const bool size_in_range = header_read && width >= 1 && height >= 1 && width <= max_image_dimension
        && height <= max_image_dimension;
    if (size_in_range && static_cast<long long>(width) * height > max_fuzzed_pixels) {
        std::fclose(stream);
        return 0;
    }
    if (size_in_range) {
        std::vector<float> pixels(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3);
        rgbe_read_pixels_rle(stream, pixels.data(), width, height);
    }
    std::fclose(stream);

    {
        std::ofstream out(scratch_path(), std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    hdri image;
    try {
        image.load_hdr(scratch_path());
    } catch (const std::runtime_error&) {
        // Refusing a file is the expected outcome for most inputs.
    }
    return 0;
}
