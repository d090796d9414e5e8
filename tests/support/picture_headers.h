// The first bytes of picture files of every format the program decodes, declaring a
// size of the test's choice and holding (next to) no pixels: what a hostile file of a
// few bytes claims.
#pragma once
#include <cstdint>
#include <initializer_list>
#include <string>

#include <zlib.h>

namespace pelarn::test {

inline std::string picture_bytes(std::initializer_list<int> values)
{
    std::string s;
    for (int v : values) s.push_back(static_cast<char>(v));
    return s;
}

inline std::string le16(std::uint32_t v) { return picture_bytes({int(v & 255), int((v >> 8) & 255)}); }
inline std::string le32(std::uint32_t v) { return le16(v & 0xFFFF) + le16(v >> 16); }
inline std::string be16(std::uint32_t v) { return picture_bytes({int((v >> 8) & 255), int(v & 255)}); }
inline std::string be32(std::uint32_t v) { return be16(v >> 16) + be16(v & 0xFFFF); }

// Signature and IHDR chunk (with its CRC left zero); `depth` 1 and colour type 0 is a
// one-bit grey picture, the smallest a PNG can be for its size.
inline std::string png_header(std::uint32_t w, std::uint32_t h, int depth = 8, int colour_type = 2)
{
    return picture_bytes({0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A}) + be32(13) + "IHDR" + be32(w) + be32(h) +
           picture_bytes({depth, colour_type, 0, 0, 0}) + be32(0);
}

// `png` with the checksum of every chunk made to match its type and data, as a file
// damaged inside its compressed data and written out whole would have them.
inline std::string png_with_whole_checksums(std::string png)
{
    for (std::size_t at = 8; at + 12 <= png.size();) {
        const auto byte = [&png](std::size_t i) { return static_cast<std::uint32_t>(static_cast<unsigned char>(png[i])); };
        const std::size_t length = byte(at) << 24 | byte(at + 1) << 16 | byte(at + 2) << 8 | byte(at + 3);
        if (length > png.size() - at - 12) break;
        const auto sum = ::crc32(0L, reinterpret_cast<const Bytef*>(png.data() + at + 4), static_cast<uInt>(4 + length));
        png.replace(at + 8 + length, 4, be32(static_cast<std::uint32_t>(sum)));
        at += 12 + length;
    }
    return png;
}

// Start of image, `padding` bytes of comment segments, then a baseline frame header.
inline std::string jpeg_header(std::uint32_t w, std::uint32_t h, std::size_t padding = 0)
{
    std::string s = picture_bytes({0xFF, 0xD8});
    while (padding > 0) {
        const std::size_t length = padding < 65533 ? padding : 65533;
        s += picture_bytes({0xFF, 0xFE}) + be16(static_cast<std::uint32_t>(length + 2)) + std::string(length, 'x');
        padding -= length;
    }
    return s + picture_bytes({0xFF, 0xC0}) + be16(11) + picture_bytes({8}) + be16(h) + be16(w) + picture_bytes({1, 1, 0x11, 0});
}

// One image descriptor of w x h at (0, 0), with an empty image.
inline std::string gif_frame(std::uint32_t w, std::uint32_t h)
{
    return picture_bytes({0x2C}) + le16(0) + le16(0) + le16(w) + le16(h) + picture_bytes({0, 2, 0});
}

// A logical screen of w x h and its frames (a graphic control extension before each).
inline std::string gif_file(std::uint32_t w, std::uint32_t h, const std::string& frames)
{
    return "GIF89a" + le16(w) + le16(h) + picture_bytes({0, 0, 0}) + frames + picture_bytes({0x3B});
}

inline std::string bmp_header(std::uint32_t w, std::uint32_t h)
{
    return "BM" + le32(54) + le32(0) + le32(54) + le32(40) + le32(w) + le32(h) + le16(1) + le16(24) + le32(0) +
           le32(0) + le32(0) + le32(0) + le32(0) + le32(0);
}

inline std::string pcx_header(std::uint32_t w, std::uint32_t h)
{
    return picture_bytes({0x0A, 5, 1, 8}) + le16(0) + le16(0) + le16(w - 1) + le16(h - 1) + le16(72) + le16(72) +
           std::string(48, '\0') + picture_bytes({0, 3}) + le16(w + (w & 1)) + le16(1) + std::string(58, '\0');
}

inline std::string tiff_header(std::uint32_t w, std::uint32_t h, bool little = true, bool big = false)
{
    const auto n16 = [little](std::uint32_t v) { return little ? le16(v) : be16(v); };
    const auto n32 = [little](std::uint32_t v) { return little ? le32(v) : be32(v); };
    const auto n64 = [little, n32](std::uint32_t v) { return little ? n32(v) + n32(0) : n32(0) + n32(v); };
    std::string s = little ? "II" : "MM";
    if (big) {
        s += n16(43) + n16(8) + n16(0) + n64(16);
        s += n64(2);
        // Tags 256 and 257 as LONG values in their 8-byte value field.
        s += n16(256) + n16(4) + n64(1) + n32(w) + n32(0);
        s += n16(257) + n16(4) + n64(1) + n32(h) + n32(0);
        return s + n64(0);
    }
    s += n16(42) + n32(8) + n16(2);
    s += n16(256) + n16(4) + n32(1) + n32(w);
    s += n16(257) + n16(4) + n32(1) + n32(h);
    return s + n32(0);
}

// An uncompressed true-colour TGA header.
inline std::string tga_header(std::uint32_t w, std::uint32_t h)
{
    return picture_bytes({0, 0, 2, 0, 0, 0, 0, 0}) + le16(0) + le16(0) + le16(w) + le16(h) + picture_bytes({24, 0});
}

inline std::string iff_header(std::uint32_t w, std::uint32_t h)
{
    const std::string bmhd = "BMHD" + be32(20) + be16(w) + be16(h) + std::string(4, '\0') +
                             picture_bytes({24, 0, 0, 0}) + be16(0) + picture_bytes({10, 11}) + be16(w) + be16(h);
    return "FORM" + be32(static_cast<std::uint32_t>(4 + bmhd.size())) + "ILBM" + bmhd;
}

// An uncompressed IFF bitmap of w x h pixels in `planes` planes, its body a pattern of
// bytes, with a colour map chunk of `map` (none when empty) and, when not 0, a display
// mode chunk of `mode` (0x80 extra half-brite, 0x800 hold-and-modify).
inline std::string ilbm_file(std::uint32_t w, std::uint32_t h, int planes, const std::string& map,
                             std::uint32_t mode = 0)
{
    const auto chunk = [](const std::string& id, const std::string& data) {
        return id + be32(static_cast<std::uint32_t>(data.size())) + data + (data.size() & 1 ? std::string(1, '\0') : "");
    };
    std::string body((w + 15) / 16 * 2 * planes * h, '\0');
    for (std::size_t i = 0; i < body.size(); ++i) body[i] = static_cast<char>(i * 37);
    std::string data = "ILBM" + chunk("BMHD", be16(w) + be16(h) + std::string(4, '\0') +
                                                  picture_bytes({planes, 0, 0, 0}) + be16(0) + picture_bytes({1, 1}) +
                                                  be16(w) + be16(h));
    if (mode != 0) data += chunk("CAMG", be32(mode));
    if (!map.empty()) data += chunk("CMAP", map);
    return chunk("FORM", data + chunk("BODY", body));
}

// An icon file (`type` 1) or cursor file (2) of one icon, whose bitmap header (or
// PNG, when `png`) declares w x h.
inline std::string icon_file(std::uint32_t w, std::uint32_t h, int type = 1, bool png = false)
{
    const std::string image = png ? png_header(w, h, 8, 6)
                                  : le32(40) + le32(w) + le32(2 * h) + le16(1) + le16(32) + std::string(24, '\0');
    return le16(0) + le16(type) + le16(1) + picture_bytes({0, 0, 0, 0}) + le16(1) + le16(32) +
           le32(static_cast<std::uint32_t>(image.size())) + le32(22) + image;
}

// An animated cursor of the given icon files, whose header counts `frames` and
// `steps` (each the number of icons when negative), with `chunks` (a sequence, a
// rate) between the header and the frames.
inline std::string ani_file(std::initializer_list<std::string> icons, std::int64_t frames = -1,
                            std::int64_t steps = -1, const std::string& chunks = std::string())
{
    std::string list_data;
    for (const std::string& icon : icons) {
        list_data += "icon" + le32(static_cast<std::uint32_t>(icon.size())) + icon;
        if (icon.size() & 1) list_data += '\0';
    }
    const auto count = [&icons](std::int64_t n) { return static_cast<std::uint32_t>(n < 0 ? icons.size() : n); };
    const std::string anih = "anih" + le32(36) + le32(36) + le32(count(frames)) + le32(count(steps)) +
                             std::string(16, '\0') + le32(10) + le32(1);
    const std::string list = "LIST" + le32(static_cast<std::uint32_t>(4 + list_data.size())) + "fram" + list_data;
    return "RIFF" + le32(static_cast<std::uint32_t>(4 + anih.size() + chunks.size() + list.size())) + "ACON" + anih +
           chunks + list;
}

// An XPM whose comment holds a decoy size line before the real one.
inline std::string xpm_header(std::uint32_t w, std::uint32_t h)
{
    return "/* XPM */\nstatic char *picture[] = {\n/* \"1 1 1 1\" */\n\"" + std::to_string(w) + " " +
           std::to_string(h) + " 1 1\",\n\"a c #FF0000\",\n";
}

inline std::string pnm_header_text(std::uint32_t w, std::uint32_t h)
{
    return "P6\n" + std::to_string(w) + " " + std::to_string(h) + "\n255\n";
}

} // namespace pelarn::test
