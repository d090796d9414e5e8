/*
 * Decodes PNM grey and pixel maps into 8-bit RGB images and plugs that decoder into wxWidgets as
 * an image handler. LoadFile gathers the stream into memory and passes it to decode_pnm, which
 * checks the header and the size against the bytes at hand before it allocates the picture, then
 * pulls one sample after another from pnm_samples. Faults travel as std::runtime_error up to
 * LoadFile, which turns them into a log line and false, or to pnm_fault_of, which returns them as
 * text.
 */
#include "materials/pnm_image_handler.h"

#include <cstdint>
#include <stdexcept>
#include <string>

#include <wx/log.h>
#include <wx/stream.h>

#include "util/error.h"
#include "util/input_file.h"
#include "util/pnm_header.h"
#include "util/string_functions.h"

namespace pelarn {

namespace {

// Shared by decode_pnm and DoCanRead, so that the handler claims just the formats the decoder
// accepts.
bool grey_or_pixel_map(char format)
{
    return format == '2' || format == '3' || format == '5' || format == '6';
}

// The samples of a picture in turn, each scaled to a byte.
class pnm_samples {
public:
    // Holds a view of the bytes and a reference to the header, so both must outlive this object.
    // Reading starts at the raster offset found by the header reader.
    pnm_samples(std::string_view bytes, const pnm_header& header)
        : bytes_(bytes), at_(header.raster), header_(header), max_value_(static_cast<std::uint32_t>(header.max_value))
    {
    }

    // Each call moves the cursor past one sample, so the caller must ask in file order. A sample
    // above the maxval is refused, which keeps the scaled result within 0..255.
    unsigned char next()
    {
        const std::uint32_t sample = header_.plain() ? next_plain() : next_raw();
        if (sample > max_value_)
            PELARN_THROW(std::runtime_error, "a sample of the picture (" + std::to_string(sample) +
                                                 ") is larger than its maxval " + std::to_string(max_value_));
        // Adding half the maxval rounds to nearest: sample 1 of maxval 2 gives (255 + 1) / 2 =
        // 128. The largest case, 65535 * 255 + 32767, still fits 32 bits. The maxval must not be 0
        // here.
        return static_cast<unsigned char>((sample * 255u + max_value_ / 2) / max_value_);
    }

private:
    [[noreturn]] void cut_short() const
    {
        PELARN_THROW(std::runtime_error, "the picture's pixels end before its last one");
    }

    std::uint32_t next_raw()
    {
        if (header_.sample_bytes() == 1) {
            if (at_ >= bytes_.size()) cut_short();
            return static_cast<unsigned char>(bytes_[at_++]);
        }
        // Two bytes, the more significant first.
        if (at_ + 2 > bytes_.size()) cut_short();
        // The casts stop a byte above 0x7F from being sign-extended: 0x01 0xF4 gives 1 << 8 | 244
        // = 500.
        const std::uint32_t high = static_cast<unsigned char>(bytes_[at_]);
        const std::uint32_t low = static_cast<unsigned char>(bytes_[at_ + 1]);
        at_ += 2;
        return high << 8 | low;
    }

    std::uint32_t next_plain()
    {
        while (at_ < bytes_.size() && is_blank(bytes_[at_])) ++at_;
        if (at_ >= bytes_.size()) cut_short();
        const char first = bytes_[at_];
        if (first < '0' || first > '9') PELARN_THROW(std::runtime_error, "the picture holds " + shown_byte(first) +
                                                                             " where a sample should stand");
        // Digits past the limit are still consumed, so the cursor ends after the whole number.
        // With a limit of 65535, the text 99999999999 stops growing at 99999, which next() then
        // refuses.
        std::uint32_t value = 0;
        while (at_ < bytes_.size() && bytes_[at_] >= '0' && bytes_[at_] <= '9') {
            // Anything above the largest maxval is refused as such: no need to grow.
            if (value <= pnm_header::largest_max_value) value = value * 10 + static_cast<std::uint32_t>(bytes_[at_] - '0');
            ++at_;
        }
        return value;
    }

    // A printable character quoted, any other byte by its code: the text is read as
    // UTF-8 wherever it is shown, and a lone byte such as 0xB2 would leave it unreadable
    // (a script's error text empty).
    static std::string shown_byte(char c)
    {
        // A plain char may be negative, and code >> 4 would then index before the digits.
        const auto code = static_cast<unsigned char>(c);
        if (code >= 0x20 && code < 0x7F) return "\"" + std::string(1, c) + "\"";
        static const char digits[] = "0123456789ABCDEF";
        return std::string("the byte 0x") + digits[code >> 4] + digits[code & 0xF];
    }

    static bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

    std::string_view bytes_;
    std::size_t at_;
    const pnm_header& header_;
    std::uint32_t max_value_;
};

} // namespace

wxImage decode_pnm(std::string_view bytes)
{
    pnm_header header;
    std::string fault;
    // Only a complete header gets past this switch; fault supplies the wording for a malformed
    // one.
    switch (read_pnm_header(bytes, header, fault)) {
    case pnm_header_status::not_pnm:
        PELARN_THROW(std::runtime_error, "the picture is no PNM file");
    case pnm_header_status::cut_short:
        PELARN_THROW(std::runtime_error, "the picture ends inside its PNM header");
    case pnm_header_status::malformed:
        PELARN_THROW(std::runtime_error, "the picture " + fault);
    case pnm_header_status::complete:
        break;
    }
    if (!grey_or_pixel_map(header.format))
        PELARN_THROW(std::runtime_error, std::string("the picture is a PNM bitmap (P") + header.format +
                                             "), which is not read");
    // Every sample takes at least one byte of the file, so a picture larger than its
    // file is cut short: found before its pixels take any memory. Each side is then
    // below the file's size, and their product cannot overflow.
    const std::uint64_t available = bytes.size() - header.raster;
    const std::uint64_t samples_per_row = header.width * static_cast<std::uint64_t>(header.channels());
    // The sides are tested before their product. This is a lower bound only: a 10 x 10 grey map
    // with two-byte samples and 150 bytes of raster passes here, and next_raw finds the shortage
    // later.
    if (header.width > available || header.height > available ||
        samples_per_row * header.height > available)
        PELARN_THROW(std::runtime_error, "the picture's pixels end before its last one (" +
                                             std::to_string(header.width) + " x " + std::to_string(header.height) +
                                             " pixels in " + std::to_string(bytes.size()) + " bytes)");
    const int width = static_cast<int>(header.width);
    const int height = static_cast<int>(header.height);
    // The pixels are left uncleared: the loop below writes each of them, or an exception discards
    // the picture.
    wxImage picture(width, height, false);
    if (!picture.IsOk()) PELARN_THROW(std::runtime_error, "no memory for the picture");
    unsigned char* out = picture.GetData();
    pnm_samples samples(bytes, header);
    const std::size_t pixels = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    for (std::size_t i = 0; i < pixels; ++i, out += 3) {
        if (header.channels() == 1) {
            out[0] = out[1] = out[2] = samples.next();
        } else {
            out[0] = samples.next();
            out[1] = samples.next();
            out[2] = samples.next();
        }
    }
    return picture;
}

// Runs the full decoder and drops the picture, since a fault may sit as late as the last sample.
// This costs as much as loading the file.
std::string pnm_fault_of(std::string_view bytes)
{
    if (!is_pnm_magic(bytes)) return std::string();
    try {
        decode_pnm(bytes);
        return std::string();
    } catch (const std::exception& e) {
        return message_of_error_text(e.what());
    }
}

// The image is assigned only after a complete decode, so a refused file leaves it as it was. The
// flag verbose affects the logging alone, and index is ignored.
bool pnm_image_handler::LoadFile(wxImage* image, wxInputStream& stream, bool verbose, int /*index*/)
{
    std::string bytes;
    char block[64 * 1024];
    for (;;) {
        stream.Read(block, sizeof block);
        const std::size_t n = stream.LastRead();
        if (n == 0) break;
        bytes.append(block, n);
        // Checked after each block, so memory use passes the limit by at most one block before the
        // read is given up.
        if (bytes.size() > max_image_file_size) {
            if (verbose) wxLogError("PNM: the file is larger than any picture this program reads");
            return false;
        }
    }
    try {
        *image = decode_pnm(bytes);
        return true;
    } catch (const std::runtime_error& e) {
        if (verbose) wxLogError("PNM: %s", to_wx_string(message_of_error_text(e.what())));
        return false;
    }
}

// Consumes two bytes; wxImageHandler restores the stream position around this call. A stream
// shorter than the magic is not claimed.
bool pnm_image_handler::DoCanRead(wxInputStream& stream)
{
    char magic[2] = {};
    stream.Read(magic, sizeof magic);
    if (stream.LastRead() != sizeof magic) return false;
    return magic[0] == 'P' && grey_or_pixel_map(magic[1]);
}

} // namespace pelarn
