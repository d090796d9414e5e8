#include "rendering/exr_file.h"

#include "rendering/hdri.h"
#include "util/atomic_file_writer.h"
#include "util/error.h"

#include <OpenEXR/ImfHeader.h>
#include <OpenEXR/ImfRgbaFile.h>
#include <OpenEXR/ImfStdIO.h>
#include <OpenEXR/ImfVersion.h>
#include <OpenEXR/ImfThreading.h>

#include <cstdint>
#include <fstream>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <vector>

namespace pelarn {

namespace {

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

bool has_exr_magic(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    char magic[4] = {};
    return in.read(magic, sizeof(magic)) && Imf::isImfMagic(magic);
}

// Width or height of a data window edge pair, in a type that cannot overflow.
std::int64_t extent(int min, int max)
{
    return static_cast<std::int64_t>(max) - static_cast<std::int64_t>(min) + 1;
}

} // namespace

void exr_file::read(const std::string& path, hdri& image)
{
    if (!has_exr_magic(path)) PELARN_THROW(std::invalid_argument, "not a OpenEXR file '" + path + "'");
    limit_image_size();
    bool size_in_range = true;
    try {
        Imf::RgbaInputFile in(path.c_str(), Imf::globalThreadCount());
        const Imath::Box2i window = in.dataWindow();
        const std::int64_t width = extent(window.min.x, window.max.x);
        const std::int64_t height = extent(window.min.y, window.max.y);
        size_in_range = width >= 1 && height >= 1 && width <= max_image_dimension && height <= max_image_dimension;
        if (size_in_range) {
            const int w = static_cast<int>(width);
            const int h = static_cast<int>(height);
            image.resize(w, h);
            std::vector<Imf::Rgba> pixels(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
            // The library addresses pixel (x, y) of the data window at base + x + y * w.
            const std::ptrdiff_t corner = static_cast<std::ptrdiff_t>(window.min.x)
                + static_cast<std::ptrdiff_t>(window.min.y) * static_cast<std::ptrdiff_t>(w);
            in.setFrameBuffer(pixels.data() - corner, 1, static_cast<std::size_t>(w));
            in.readPixels(window.min.y, window.max.y);
            color_t<float>* out = image.data();
            for (const Imf::Rgba& p : pixels) *out++ = color_t<float>(p.r, p.g, p.b);
        }
    } catch (const std::exception&) {
        image.clear();
        PELARN_THROW(std::runtime_error, "error during OpenEXR reading");
    }
    if (!size_in_range) {
        image.clear();
        PELARN_THROW(std::runtime_error, "OpenEXR image size out of range");
    }
}

void exr_file::write(const std::string& path, const hdri& image)
{
    if (!image.has_pixels()) PELARN_THROW(std::runtime_error, "no pixel exists");
    limit_image_size();
    std::unique_ptr<atomic_file_writer> target;
    Imf::StdOSStream encoded;
    try {
        target = std::make_unique<atomic_file_writer>(path);
        const int w = image.width();
        const int h = image.height();
        std::vector<Imf::Rgba> pixels;
        pixels.reserve(static_cast<std::size_t>(image.pixel_count()));
        const color_t<float>* in = image.data();
        for (int i = 0; i < image.pixel_count(); ++i, ++in) pixels.emplace_back(in->r, in->g, in->b, 1.0f);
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
