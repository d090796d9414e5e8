// Script classes `hdri` (float colour image), `depth_buffer` (float per pixel) and
// `image` (8-bit RGB picture): made, read and written pixel by pixel, resized,
// converted into one another, and loaded and saved as files. All three are values.
//
// Rules:
// - Every pixel access checks the position first ("invalid pixel position":
//   IndexError for `hdri` and `depth_buffer`, ValueError for `image`). A key of the
//   indexing operators is anything whose items 0 and 1 are integers, in practice
//   the tuple (x, y); anything else raises TypeError before a pixel is touched, and
//   a number beyond the int range OverflowError, as the same number given to
//   `pixel` does.
// - The sizes of `image` are computed in 64 bits and kept within the renderer's
//   size limit, the largest picture the program makes: 65536 x 65536 is refused,
//   never wrapped into a small allocation. A side of 0 gives an image without
//   data, and an image without data never reaches the toolkit's calls, which
//   assert on one.

#include <climits>
#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <string>

#include "core/color.h"
#include "python/script_integer_caster.h"
#include "rendering/depth_buffer.h"
#include "rendering/hdri.h"
#include "rendering/render_size_limit.h"
#include "rendering/tone_curve.h"
#include "python/script_guards.h"
#include "python/script_image.h"
#include "python/scripting_modules.h"
#include "python/script_path.h"
#include "util/error.h"

namespace pelarn::py {

namespace image_class_detail {

namespace pb = pybind11;

struct pixel_position {
    int x;
    int y;
};

// The checked position of a key; `Error` is the exception class of the image kind.
template <class Error>
pixel_position checked_position(int x, int y, int width, int height)
{
    if (x < 0 || y < 0 || x >= width || y >= height) PELARN_THROW(Error, "invalid pixel position");
    return {x, y};
}

template <class Error>
pixel_position key_position(const pb::handle& key, int width, int height)
{
    const int x = script_key_item<int>(key, 0);
    const int y = script_key_item<int>(key, 1);
    return checked_position<Error>(x, y, width, height);
}

// `hdri` and `depth_buffer`: the members they share.
template <class Buffer, class Pixel>
script_class<Buffer> export_pixel_buffer(pb::module_& m, const char* name)
{
    script_class<Buffer> c(m, name);
    c.def(pb::init<>(), "Create a empty image.")
        .def(pb::init<int, int>(), pb::arg("w"), pb::arg("h"), "Create a new image of given size")
        .def(pb::init<const Buffer&>(), pb::arg("other"), "Copy an image")
        .def("__getitem__",
             [](const Buffer& b, const pb::object& key) {
                 const pixel_position p = key_position<std::out_of_range>(key, b.width(), b.height());
                 return Pixel(b.at(p.x, p.y));
             })
        .def("__setitem__",
             [](Buffer& b, const pb::object& key, const Pixel& value) {
                 const pixel_position p = key_position<std::out_of_range>(key, b.width(), b.height());
                 b.at(p.x, p.y) = value;
             })
        .def_property_readonly("width", &Buffer::width, "Image width.")
        .def_property_readonly("height", &Buffer::height, "Image height.")
        .def_property_readonly("pixel_count", &Buffer::pixel_count, "Total pixel count (width * height).")
        .def(
            "resize", [](Buffer& b, int w, int h) { b.resize(w, h); }, pb::arg("w"), pb::arg("h"), "Resize the image")
        .def(
            "scale", [](Buffer& b, int w, int h) { b.scale(w, h); }, pb::arg("w"), pb::arg("h"), "Scale the image");
    return c;
}

// --- image ---

// A side of 0 (no data) or a size within the renderer's limit; negative sides are
// refused with the given text.
void require_image_size(int width, int height, const char* negative_text)
{
    if (width < 0 || height < 0) PELARN_THROW(std::invalid_argument, negative_text);
    if (!render_size_limit::fits(width, height))
        PELARN_THROW(std::invalid_argument, "image size " + render_size_limit::refusal(width, height));
}

bool create_image(script_image& target, int width, int height)
{
    require_image_size(width, height, "negative size given");
    if (width == 0 || height == 0) {
        target.picture().Destroy();
        return false;
    }
    wxImage created;
    if (!created.Create(width, height, true)) PELARN_THROW(std::runtime_error, "insufficient memory");
    target.picture() = created;
    return true;
}

// The pixels are read before the image changes, so a failed conversion leaves it
// as it was.
bool create_image_from(script_image& target, int width, int height, const pb::object& pixels)
{
    require_image_size(width, height, "negative size given");
    const std::uint64_t count = static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height);
    if (static_cast<std::uint64_t>(pb::len(pixels)) < count) PELARN_THROW(std::invalid_argument, "too short pixel list");
    if (count == 0) {
        target.picture().Destroy();
        return false;
    }
    // wxImage takes the bytes over and releases them with free.
    auto* bytes = static_cast<unsigned char*>(std::malloc(static_cast<std::size_t>(count) * 3));
    if (!bytes) PELARN_THROW(std::runtime_error, "insufficient memory");
    try {
        std::uint64_t i = 0;
        for (const pb::handle item : pixels) {
            if (i == count) break;
            if (!pb::isinstance<byte_color>(item)) throw pb::type_error("a pixel must be a byte_color");
            const byte_color c = item.cast<byte_color>();
            bytes[3 * i] = c.r;
            bytes[3 * i + 1] = c.g;
            bytes[3 * i + 2] = c.b;
            ++i;
        }
        // An object whose length promised more items than it gave.
        if (i < count) PELARN_THROW(std::invalid_argument, "too short pixel list");
    } catch (...) {
        std::free(bytes);
        throw;
    }
    wxImage created;
    const bool ok = created.Create(width, height, bytes);
    if (!ok) std::free(bytes);
    target.picture() = created;
    return ok;
}

pixel_position image_position(const script_image& image, int x, int y)
{
    return checked_position<std::invalid_argument>(x, y, image.width(), image.height());
}

byte_color get_pixel(const script_image& image, const pixel_position& p)
{
    const wxImage& picture = image.picture();
    return byte_color(picture.GetRed(p.x, p.y), picture.GetGreen(p.x, p.y), picture.GetBlue(p.x, p.y));
}

void set_pixel(script_image& image, const pixel_position& p, const byte_color& c)
{
    image.picture().SetRGB(p.x, p.y, c.r, c.g, c.b);
}

void scale_image(script_image& image, int width, int height)
{
    require_image_size(width, height, "negative size given");
    if (!image.has_data()) PELARN_THROW(std::invalid_argument, "empty image");
    if (width == 0 || height == 0) {
        image.picture().Destroy();
        return;
    }
    image.picture().Rescale(width, height, wxIMAGE_QUALITY_HIGH);
}

void save_image(const script_image& image, const script_path& filename, int quality)
{
    save_picture(image.picture(), filename.bytes, quality < 0 ? 100 : quality,
                 "failed to save image: " + path_excerpt(filename.bytes));
}

// A failed load leaves the image as it was.
void load_image(script_image& image, const script_path& filename)
{
    // Three bytes a pixel decoded, as many again for the copy taken.
    image.picture() = load_picture(filename.bytes, 6, "failed to load image: " + path_excerpt(filename.bytes));
}

script_image hdri_to_image(const hdri& source)
{
    script_image result;
    source.to_image(result.picture());
    return result;
}

hdri image_to_hdri(const script_image& image)
{
    hdri result;
    if (image.has_data()) result.from_image(image.picture());
    return result;
}

void export_image(pb::module_& m)
{
    script_class<script_image>(m, "image")
        .def(pb::init<>(), "Create an empty image.")
        .def(pb::init([](int width, int height) {
                 script_image created;
                 create_image(created, width, height);
                 return created;
             }),
             pb::arg("width"), pb::arg("height"), "Create a new image of given size.")
        .def("create", &create_image, pb::arg("width"), pb::arg("height"), "Create an image of given size")
        .def("create", &create_image_from, pb::arg("width"), pb::arg("height"), pb::arg("pixels"),
             "Create an image of given size and initialize it by byte_color list 'pixels' of width * height length.")
        .def(
            "destroy", [](script_image& image) { image.picture().Destroy(); }, "Destroy the image.")
        .def(
            "copy", [](const script_image& image) { return script_image(image); }, "Copy the image.")
        .def("scale", &scale_image, pb::arg("width"), pb::arg("height"), "Scale the image.")
        .def("save", &save_image, pb::arg("filename"), pb::arg("quality") = -1, "Save the image to file.")
        .def("load", &load_image, pb::arg("filename"), "Load the image from file.")
        .def(
            "pixel",
            [](const script_image& image, int x, int y) { return get_pixel(image, image_position(image, x, y)); },
            pb::arg("x"), pb::arg("y"), "Get (x, y) pixel byte_color.")
        .def(
            "pixel",
            [](script_image& image, int x, int y, const byte_color& c) {
                set_pixel(image, image_position(image, x, y), c);
            },
            pb::arg("x"), pb::arg("y"), pb::arg("color"), "Set (x, y) pixel color to given byte_color.")
        .def(
            "__getitem__",
            [](const script_image& image, const pb::object& key) {
                return get_pixel(image, key_position<std::invalid_argument>(key, image.width(), image.height()));
            },
            "Get one pixel byte_color.")
        .def(
            "__setitem__",
            [](script_image& image, const pb::object& key, const byte_color& c) {
                set_pixel(image, key_position<std::invalid_argument>(key, image.width(), image.height()), c);
            },
            "Set pixel color to given byte_color.")
        .def_property_readonly("width", &script_image::width, "Width of the image.")
        .def_property_readonly("height", &script_image::height, "Height of the image.")
        .def("to_hdri", &image_to_hdri, "Convert the image to HDRI and return it.");
}

void export_images(pb::module_& m)
{
    export_pixel_buffer<hdri, color>(m, "hdri")
        .def(
            "load", [](hdri& h, const script_path& filename) { h.load(filename.bytes); }, pb::arg("filename"),
            "Load HDRI image from file.")
        .def(
            "save",
            [](const hdri& h, const script_path& filename, int quality, const tone_curve* tone) {
                h.save(filename.bytes, quality, tone);
            },
            pb::arg("filename"), pb::arg("quality") = -1, pb::arg("tone") = pb::none(), "Save HDRI image to file")
        .def(
            "apply_tone_curve", [](hdri& h, const tone_curve& curve) { h.apply_tone_curve(curve); },
            "Apply tone transformation of given tone_curve.")
        .def("to_image", &hdri_to_image, "Convert the HDRI to standard image and return it.");
    export_pixel_buffer<depth_buffer, float>(m, "depth_buffer");
    export_image(m);
}

PELARN_SCRIPT_REGISTRAR(api, api_order::images, export_images)

} // namespace image_class_detail

} // namespace pelarn::py
