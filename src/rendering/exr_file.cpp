#include "rendering/exr_file.h"

#include "rendering/hdri.h"
#include "util/atomic_file_writer.h"
#include "util/error.h"
#include "util/input_file.h"

#include <sys/stat.h>

#include <OpenEXR/ImfHeader.h>
#include <OpenEXR/ImfRgbaFile.h>
#include <OpenEXR/ImfStdIO.h>
#include <OpenEXR/ImfVersion.h>
#include <OpenEXR/ImfThreading.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <vector>

namespace pelarn {

namespace {

// The longest attribute or type name the format allows (with its long-names flag).
constexpr std::size_t max_attribute_name_length = 255;

// Rows read at once: one or two compression blocks of the usual codecs (16 or 32 rows).
constexpr int exr_read_band_rows = 32;

// The library checks every header it reads against these before it allocates
// anything for the image, so a damaged size cannot make it reserve gigabytes.
void limit_image_size()
{
    static std::once_flag once;
    std::call_once(once, [] {
        Imf::Header::setMaxImageSize(max_image_dimension, max_image_dimension);
        Imf::Header::setMaxTileSize(max_image_dimension, max_image_dimension);
    });
}

// False for anything but a regular file (a pipe named like the picture would block
// a plain open for ever) and for one without the magic.
bool has_exr_magic(const std::string& path)
{
    try {
        checked_input_file in(path, max_image_file_size, "the image");
        char magic[4] = {};
        std::size_t got = 0;
        while (got < sizeof(magic)) {
            const std::size_t n = in.read(magic + got, sizeof(magic) - got);
            if (n == 0) return false;
            got += n;
        }
        return Imf::isImfMagic(magic);
    } catch (const std::runtime_error&) {
        return false;
    }
}

// OpenEXR stores its integers in little-endian byte order.
std::int32_t little_endian_int(const unsigned char bytes[4])
{
    const std::uint32_t u = bytes[0] | (bytes[1] << 8) | (bytes[2] << 16) | (static_cast<std::uint32_t>(bytes[3]) << 24);
    return static_cast<std::int32_t>(u);
}

// The library reads a header attribute by allocating as many bytes as the file
// says its value holds, before reading them: a damaged size would make it reserve
// gigabytes for a file of a few bytes. Every attribute of every header must fit in
// what is left of the file.
bool attribute_sizes_fit(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    in.seekg(0, std::ios::end);
    const std::streamoff file_size = in.tellg();
    in.seekg(0);
    unsigned char start[8];
    if (!in.read(reinterpret_cast<char*>(start), sizeof(start))) return false;
    const std::int32_t version = little_endian_int(start + 4);
    auto read_name = [&in](std::string& name) {
        name.clear();
        for (;;) {
            const int c = in.get();
            if (c == EOF || (c != 0 && name.size() == max_attribute_name_length)) return false;
            if (c == 0) return true;
            name.push_back(static_cast<char>(c));
        }
    };
    std::string name;
    std::string type;
    for (;;) {
        // One header: attributes up to an empty name.
        for (;;) {
            if (!read_name(name)) return false;
            if (name.empty()) break;
            unsigned char size_bytes[4];
            if (!read_name(type) || !in.read(reinterpret_cast<char*>(size_bytes), sizeof(size_bytes))) return false;
            const std::int32_t size = little_endian_int(size_bytes);
            if (size < 0 || size > file_size - in.tellg()) return false;
            in.seekg(size, std::ios::cur);
        }
        // A multi-part file ends its list of headers with an empty one.
        if (!Imf::isMultiPart(version)) return true;
        const int next = in.peek();
        if (next == EOF) return false;
        if (next == 0) return true;
    }
}

// Width or height of a data window edge pair, in a type that cannot overflow.
std::int64_t extent(int min, int max)
{
    return static_cast<std::int64_t>(max) - static_cast<std::int64_t>(min) + 1;
}

// Why a picture of the data window's size is not read (beyond the renderer's
// limit, or more than the memory left holds); empty when it is read.
std::string size_refusal(const std::string& path, std::int64_t width, std::int64_t height)
{
    image_header_size size;
    size.width = static_cast<std::uint32_t>(width);
    size.height = static_cast<std::uint32_t>(height);
    size.pixels = static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height);
    try {
        require_picture_size(size, hdri_picture_limit(sizeof(color_t<float>)), 0,
                             "failed to open '" + path_excerpt(path) + "'");
    } catch (const std::runtime_error& e) {
        return e.what();
    }
    return std::string();
}

} // namespace

void exr_file::read(const std::string& path, hdri& image)
{
    // A missing file is no OpenEXR file; one that is there must be a regular file.
    struct stat info {};
    if (::stat(path.c_str(), &info) == 0) require_regular_file(path, max_image_file_size, "the image");
    if (!has_exr_magic(path)) PELARN_THROW(std::invalid_argument, "not a OpenEXR file '" + path_excerpt(path) + "'");
    limit_image_size();
    if (!attribute_sizes_fit(path)) {
        image.clear();
        PELARN_THROW(std::runtime_error, "error during OpenEXR reading");
    }
    bool size_in_range = true;
    std::string refusal;
    try {
        Imf::RgbaInputFile in(path.c_str(), Imf::globalThreadCount());
        const Imath::Box2i window = in.dataWindow();
        const std::int64_t width = extent(window.min.x, window.max.x);
        const std::int64_t height = extent(window.min.y, window.max.y);
        size_in_range = width >= 1 && height >= 1 && width <= max_image_dimension && height <= max_image_dimension;
        if (size_in_range) refusal = size_refusal(path, width, height);
        if (size_in_range && refusal.empty()) {
            const int w = static_cast<int>(width);
            const int h = static_cast<int>(height);
            image.resize(w, h);
            // Read in bands of rows, so that the half-float pixels never take a
            // second copy of the whole picture.
            const int band = std::min(h, exr_read_band_rows);
            std::vector<Imf::Rgba> pixels(static_cast<std::size_t>(w) * static_cast<std::size_t>(band));
            color_t<float>* out = image.data();
            for (int first = 0; first < h; first += band) {
                const int rows = std::min(band, h - first);
                const int top = window.min.y + first;
                // The library addresses pixel (x, y) of the data window at base + x + y * w.
                const std::ptrdiff_t corner = static_cast<std::ptrdiff_t>(window.min.x)
                    + static_cast<std::ptrdiff_t>(top) * static_cast<std::ptrdiff_t>(w);
                in.setFrameBuffer(pixels.data() - corner, 1, static_cast<std::size_t>(w));
                in.readPixels(top, top + rows - 1);
                const Imf::Rgba* p = pixels.data();
                for (std::size_t i = 0, n = static_cast<std::size_t>(w) * static_cast<std::size_t>(rows); i < n; ++i, ++p)
                    *out++ = color_t<float>(p->r, p->g, p->b);
            }
        }
    } catch (const std::exception&) {
        image.clear();
        PELARN_THROW(std::runtime_error, "error during OpenEXR reading");
    }
    if (!size_in_range) {
        image.clear();
        PELARN_THROW(std::runtime_error, "OpenEXR image size out of range");
    }
    if (!refusal.empty()) {
        image.clear();
        throw std::runtime_error(refusal);
    }
}

bool exr_file::read_size(const std::string& path, int& width, int& height)
{
    if (!has_exr_magic(path)) return false;
    limit_image_size();
    if (!attribute_sizes_fit(path)) return false;
    try {
        const Imf::RgbaInputFile in(path.c_str(), 1);
        const Imath::Box2i window = in.dataWindow();
        const std::int64_t w = extent(window.min.x, window.max.x);
        const std::int64_t h = extent(window.min.y, window.max.y);
        if (w < 0 || h < 0 || w > max_image_dimension || h > max_image_dimension) return false;
        width = static_cast<int>(w);
        height = static_cast<int>(h);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

void exr_file::write(const std::string& path, const hdri& image)
{
    if (!image.has_pixels()) PELARN_THROW(std::runtime_error, "no pixel exists");
    limit_image_size();
    std::unique_ptr<atomic_file_writer> target;
    try {
        target = std::make_unique<atomic_file_writer>(path);
    } catch (const std::runtime_error& e) {
        // The system's reason (a read-only folder, a full disk) is the useful part.
        PELARN_THROW(std::runtime_error, "error during OpenEXR writing: " + message_of_error_text(e.what()));
    }
    Imf::StdOSStream encoded;
    try {
        const int w = image.width();
        const int h = image.height();
        std::vector<Imf::Rgba> pixels;
        pixels.reserve(static_cast<std::size_t>(image.pixel_count()));
        const color_t<float>* in = image.data();
        // The file holds half floats: a value beyond the largest half would be stored
        // as infinity, and a NaN as NaN. Such values are written as the largest half
        // and as 0, so that the picture in the file stays finite.
        const auto to_half_range = [](float v) {
            return std::isnan(v) ? 0.0f : std::clamp(v, -static_cast<float>(HALF_MAX), static_cast<float>(HALF_MAX));
        };
        for (int i = 0; i < image.pixel_count(); ++i, ++in)
            pixels.emplace_back(to_half_range(in->r), to_half_range(in->g), to_half_range(in->b), 1.0f);
        const Imf::Header header(w, h, 1.0f, Imath::V2f(0.0f, 0.0f), 1.0f, Imf::INCREASING_Y, Imf::PIZ_COMPRESSION);
        // The file is complete, line offsets included, once the writer is gone.
        Imf::RgbaOutputFile out(encoded, header, Imf::WRITE_RGBA, Imf::globalThreadCount());
        out.setFrameBuffer(pixels.data(), 1, static_cast<std::size_t>(w));
        out.writePixels(h);
    } catch (const std::exception&) {
        PELARN_THROW(std::runtime_error, "error during OpenEXR writing");
    }
    const std::string bytes = encoded.str();
    target->write(bytes.data(), bytes.size());
    target->commit();
}

} // namespace pelarn
