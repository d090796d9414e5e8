#include "rendering/hdri.h"

#include <filesystem>

#include "materials/gif_writer_picture.h"
#include "materials/image_handlers.h"
#include "materials/picture_decoder_protocol.h"
#include "materials/png_writer_picture.h"
#include "rendering/exr_file.h"
#include "rendering/rgbe_file.h"
#include "rendering/tone_curve.h"
#include "util/atomic_file_writer.h"
#include "util/error.h"
#include "util/image_file_header.h"
#include "util/input_file.h"
#include "util/string_functions.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <stdexcept>
#include <type_traits>
#include <vector>

#include <wx/filename.h>
#include <wx/image.h>
#include <wx/log.h>
#include <wx/stream.h>

namespace pelarn {

namespace {

// The Radiance code reads and writes the pixels as a flat array of RGB floats.
static_assert(sizeof(color_t<float>) == 3 * sizeof(float) && std::is_standard_layout_v<color_t<float>>,
              "a colour must be three packed floats");

constexpr float byte_scale = 255.0f;
constexpr unsigned char max_byte = 255;

// The integer part of c * 255, clamped to a byte; NaN gives 0. Clamping happens in
// float, since converting an out-of-range float to an integer is undefined.
unsigned char to_byte(float c)
{
    const float v = c * byte_scale;
    if (!(v > 0.0f)) return 0;
    if (v >= byte_scale) return max_byte;
    return static_cast<unsigned char>(v);
}

struct file_closer {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using unique_file = std::unique_ptr<std::FILE, file_closer>;

// The bytes of an in-memory stream, which the stream allocates and updates on every
// flush and on close.
struct memory_stream_bytes {
    memory_stream_bytes() = default;
    memory_stream_bytes(const memory_stream_bytes&) = delete;
    memory_stream_bytes& operator=(const memory_stream_bytes&) = delete;
    ~memory_stream_bytes() { std::free(data); }

    char* data = nullptr;
    std::size_t size = 0;
};

// The formats the toolkit reads but has no writer for.
constexpr wxBitmapType read_only_formats[] = {wxBITMAP_TYPE_IFF, wxBITMAP_TYPE_ANI};

// A picture's file as its writer makes it, in memory. Unlike the toolkit's memory
// stream, whose failure to grow drops the bytes and reports them written, a shortage
// here is noted and the writer told.
class encoded_picture : public wxOutputStream {
public:
    const std::string& bytes() const { return bytes_; }
    bool short_of_memory() const { return short_of_memory_; }
    wxFileOffset GetLength() const override { return static_cast<wxFileOffset>(bytes_.size()); }

protected:
    std::size_t OnSysWrite(const void* buffer, std::size_t size) override
    {
        try {
            if (at_ + size > bytes_.size()) bytes_.resize(at_ + size);
        } catch (const std::bad_alloc&) {
            short_of_memory_ = true;
            m_lasterror = wxSTREAM_WRITE_ERROR;
            return 0;
        }
        std::memcpy(&bytes_[at_], buffer, size);
        at_ += size;
        return size;
    }

    // As the toolkit's memory stream: anywhere within what is written.
    wxFileOffset OnSysSeek(wxFileOffset offset, wxSeekMode mode) override
    {
        const wxFileOffset from = mode == wxFromStart   ? 0
                                  : mode == wxFromEnd ? static_cast<wxFileOffset>(bytes_.size())
                                                      : static_cast<wxFileOffset>(at_);
        const wxFileOffset to = from + offset;
        if (to < 0 || to > static_cast<wxFileOffset>(bytes_.size())) return wxInvalidOffset;
        at_ = static_cast<std::size_t>(to);
        return to;
    }

    wxFileOffset OnSysTell() const override { return static_cast<wxFileOffset>(at_); }

private:
    std::string bytes_;
    std::size_t at_ = 0;
    bool short_of_memory_ = false;
};

// A failed save: the caller's `failure` and why.
[[noreturn]] void refuse_save(const std::string& failure, const std::string& reason)
{
    PELARN_THROW(std::runtime_error, failure + ": " + reason);
}

// The replacement of `path`, created before anything is encoded so that an
// unwritable place fails early with the format's own message.
std::unique_ptr<atomic_file_writer> open_replacement(const std::string& path, const std::string& failure)
{
    try {
        return std::make_unique<atomic_file_writer>(path);
    } catch (const std::runtime_error& e) {
        refuse_save(failure, message_of_error_text(e.what()));
    }
}

// Writes `picture` as a PNG into `target` and commits it: the bytes go to the file a
// piece at a time as libpng makes them, so the save holds no copy of the file.
void write_png_replacement(const wxImage& picture, atomic_file_writer& target, const std::string& failure)
{
    constexpr std::size_t piece = 64 << 10;
    std::vector<unsigned char> pending;
    pending.reserve(piece);
    try {
        write_png(picture, [&](const unsigned char* bytes, std::size_t size) {
            if (pending.size() + size > piece) {
                target.write(pending.data(), pending.size());
                pending.clear();
            }
            if (size >= piece) target.write(bytes, size);
            else pending.insert(pending.end(), bytes, bytes + size);
        });
        target.write(pending.data(), pending.size());
        target.commit();
    } catch (const std::runtime_error& e) {
        refuse_save(failure, message_of_error_text(e.what()));
    }
}

} // namespace

picture_size_limit hdri_picture_limit(std::uint32_t bytes_per_pixel)
{
    return {max_image_dimension, most_picture_pixels, bytes_per_pixel};
}

void hdri::load(const std::string& file_name)
{
    // Nothing but a regular file of a sane size is read, whatever its format.
    std::error_code no_file;
    if (std::filesystem::exists(file_name, no_file)) {
        const std::string fault = regular_file_fault(file_name, max_image_file_size);
        if (!fault.empty())
            PELARN_THROW(std::runtime_error, "failed to open '" + path_excerpt(file_name) + "': " + fault);
    }
    const std::string extension = extension_of(file_name);
    if (extension == "exr") {
        load_exr(file_name);
    } else if (extension == "hdr") {
        load_hdr(file_name);
    } else {
        load_image(file_name);
    }
}

void hdri::save(const std::string& file_name, int quality, const tone_curve* curve) const
{
    const std::string extension = extension_of(file_name);
    if (extension == "exr") {
        save_exr(file_name);
    } else if (extension == "hdr") {
        save_hdr(file_name);
    } else {
        save_image(file_name, quality, curve);
    }
}

void hdri::to_image(wxImage& image) const
{
    image.Destroy();
    if (!has_pixels()) return;
    const std::size_t count = static_cast<std::size_t>(pixel_count());
    // wxImage takes the bytes over and releases them with free.
    auto* bytes = static_cast<unsigned char*>(std::malloc(count * 3));
    if (!bytes) PELARN_THROW(std::runtime_error, "malloc failed");
    const color_t<float>* in = data();
    for (std::size_t i = 0; i < count; ++i, ++in) {
        bytes[3 * i] = to_byte(in->r);
        bytes[3 * i + 1] = to_byte(in->g);
        bytes[3 * i + 2] = to_byte(in->b);
    }
    image.SetData(bytes, width(), height());
}

void hdri::from_image(const wxImage& image)
{
    if (!image.IsOk()) {
        clear();
        return;
    }
    resize(image.GetWidth(), image.GetHeight());
    const unsigned char* in = image.GetData();
    color_t<float>* out = data();
    for (int i = 0; i < pixel_count(); ++i, in += 3) {
        out[i] = color_t<float>(in[0] / byte_scale, in[1] / byte_scale, in[2] / byte_scale);
    }
}

void hdri::apply_tone_curve(const tone_curve& curve)
{
    color_t<float>* p = data();
    for (int i = 0; i < pixel_count(); ++i) p[i] = curve.apply_to_color(p[i]);
}

void hdri::load_exr(const std::string& file_name)
{
    exr_file::read(file_name, *this);
}

void hdri::save_exr(const std::string& file_name) const
{
    exr_file::write(file_name, *this);
}

void hdri::load_hdr(const std::string& file_name)
{
    const unique_file stream(std::fopen(file_name.c_str(), "rb"));
    if (!stream) PELARN_THROW(std::runtime_error, "failed to open '" + path_excerpt(file_name) + "'");
    int w = 0;
    int h = 0;
    rgbe_header_info info;
    if (rgbe_read_header(stream.get(), &w, &h, &info) != 0) {
        PELARN_THROW(std::runtime_error, "failed to read radiance HDR file header");
    }
    // Refused before anything is allocated: the size line is the file's word alone.
    if (w < 1 || h < 1) PELARN_THROW(std::runtime_error, "radiance HDR image size out of range");
    image_header_size size;
    size.width = static_cast<std::uint32_t>(w);
    size.height = static_cast<std::uint32_t>(h);
    size.pixels = static_cast<std::uint64_t>(w) * static_cast<std::uint64_t>(h);
    require_picture_size(size, hdri_picture_limit(sizeof(color_t<float>)), 0,
                         "failed to open '" + path_excerpt(file_name) + "'");
    resize(w, h);
    if (rgbe_read_pixels_rle(stream.get(), reinterpret_cast<float*>(data()), w, h) != 0) {
        PELARN_THROW(std::runtime_error, "failed to read pixels from radiance HDR file");
    }
}

void hdri::save_hdr(const std::string& file_name) const
{
    if (!has_pixels()) PELARN_THROW(std::runtime_error, "no pixel exists");
    const std::string open_failure = "failed to open '" + path_excerpt(file_name) + "'";
    const std::unique_ptr<atomic_file_writer> target = open_replacement(file_name, open_failure);
    memory_stream_bytes encoded;
    {
        // Closed before the bytes are read; destroyed before `encoded` on a throw.
        unique_file stream(open_memstream(&encoded.data, &encoded.size));
        if (!stream) PELARN_THROW(std::runtime_error, open_failure);
        if (rgbe_write_header(stream.get(), width(), height(), nullptr) != 0) {
            PELARN_THROW(std::runtime_error, "failed to write radiance HDR file header");
        }
        // Flat pixels under the run-length header line: every reader accepts both.
        if (rgbe_write_pixels(stream.get(), reinterpret_cast<const float*>(data()),
                              static_cast<std::size_t>(pixel_count())) != 0
            || std::fclose(stream.release()) != 0) {
            PELARN_THROW(std::runtime_error, "failed to write pixels to radiance HDR file");
        }
    }
    target->write(encoded.data, encoded.size);
    target->commit();
}

void hdri::load_image(const std::string& file_name)
{
    // Four bytes a pixel decoded (colour and alpha) and twelve converted.
    from_image(load_picture(file_name, 16, "failed to open '" + path_excerpt(file_name) + "'"));
}

wxImage load_picture(const std::string& file_name, std::uint32_t bytes_per_pixel, const std::string& failure)
{
    return read_picture_file(file_name, hdri_picture_limit(bytes_per_pixel), failure);
}

void hdri::save_image(const std::string& file_name, int quality, const tone_curve* curve) const
{
    wxImage image;
    if (curve) {
        hdri toned(*this);
        toned.apply_tone_curve(*curve);
        toned.to_image(image);
    } else {
        to_image(image);
    }
    save_picture(image, file_name, quality, "failed to save '" + path_excerpt(file_name) + "'");
}

void save_picture(const wxImage& picture, const std::string& file_name, int quality, const std::string& failure)
{
    ensure_image_handlers();
    // What a writer logs is the reason of its failure.
    const toolkit_complaints complaints;
    if (!picture.IsOk()) refuse_save(failure, "the picture has no pixels");
    // The format follows the extension, as wxImage::SaveFile (file name) picks it.
    const std::string extension = extension_of(file_name);
    wxImageHandler* handler = wxImage::FindHandler(to_wx_string(extension), wxBITMAP_TYPE_ANY);
    if (!handler && extension.empty()) refuse_save(failure, "the name has no extension to choose a picture format by");
    if (!handler) refuse_save(failure, "no picture format has the extension \"" + text_excerpt(extension) + "\"");
    if (std::find(std::begin(read_only_formats), std::end(read_only_formats), handler->GetType()) !=
        std::end(read_only_formats))
        refuse_save(failure, "the toolkit has no writer for " + to_std_string(handler->GetName()) + "s");
    try {
        // The writers are given only what they honour with the pixels of what a reading
        // kept, on a view of the caller's pixels, and a GIF's writer a palette.
        wxImage image = picture_view_for_writers(picture);
        if (handler->GetType() == wxBITMAP_TYPE_GIF) fit_for_gif_writer(image);
        const std::unique_ptr<atomic_file_writer> target = open_replacement(file_name, failure);
        if (quality >= 0) image.SetOption(wxIMAGE_OPTION_QUALITY, quality);
        image.SetOption(wxIMAGE_OPTION_FILENAME, wxFileName(to_wx_string(file_name)).GetName());
        if (handler->GetType() == wxBITMAP_TYPE_PNG) {
            write_png_replacement(image, *target, failure);
            return;
        }
        encoded_picture encoded;
        const bool written = image.SaveFile(encoded, handler->GetType());
        if (encoded.short_of_memory()) throw std::bad_alloc();
        if (!written) {
            const std::string complaint = complaints.text();
            refuse_save(failure, complaint.empty() ? "the toolkit's " + to_std_string(handler->GetName()) +
                                                         " writer failed"
                                                   : complaint);
        }
        try {
            target->write(encoded.bytes().data(), encoded.bytes().size());
            target->commit();
        } catch (const std::runtime_error& e) {
            refuse_save(failure, message_of_error_text(e.what()));
        }
    } catch (const std::bad_alloc&) {
        refuse_save(failure, "not enough memory to save the picture");
    }
}

} // namespace pelarn
