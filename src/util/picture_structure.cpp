#include "util/picture_structure.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <string>
#include <vector>

#include "util/file_byte_window.h"

namespace pelarn {

namespace {

std::string counted(std::uint64_t n, const char* one, const char* many)
{
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

const std::string structure_cut_short = "its data is cut short";

// Bitmaps (BMP files, and the images of icon files): the header the decoder reads,
// the palette its pixels index, and every row of pixels inside `end`. `pixels_at`
// is where the rows start (a BMP file says; an icon's follow the palette), 0 for
// right after the palette. Run-length coded rows are walked to their end.
std::string bitmap_structure_fault(file_byte_window& file, std::uint64_t at, std::uint64_t end, bool icon,
                                   std::uint64_t pixels_at)
{
    unsigned char h[40];
    if (!file.read(at, h, 4) || at + 4 > end) return structure_cut_short;
    const std::uint64_t header_size = little_endian(h, 4);
    const bool core = header_size == 12;
    if (!core && header_size != 40 && header_size != 52 && header_size != 56 && header_size != 108 &&
        header_size != 124)
        return "its bitmap header has an unknown size (" + std::to_string(header_size) + " bytes)";
    if (at + header_size > end || !file.read(at, h, core ? 12 : 40)) return structure_cut_short;
    std::int64_t width = 0, height = 0;
    std::uint64_t planes = 0, depth = 0, compression = 0, colours = 0;
    if (core) {
        width = static_cast<std::int64_t>(little_endian(h + 4, 2));
        height = static_cast<std::int64_t>(little_endian(h + 6, 2));
        planes = little_endian(h + 8, 2);
        depth = little_endian(h + 10, 2);
    } else {
        width = static_cast<std::int32_t>(little_endian(h + 4, 4));
        height = static_cast<std::int32_t>(little_endian(h + 8, 4));
        planes = little_endian(h + 12, 2);
        depth = little_endian(h + 14, 2);
        compression = little_endian(h + 16, 4);
        colours = little_endian(h + 32, 4);
    }
    if (height < 0) height = -height;
    if (icon) height /= 2;
    if (width <= 0 || width > 32767 || height <= 0 || height > 32767)
        return "its bitmap header names a size of " + std::to_string(width) + " x " + std::to_string(height) +
               " pixels";
    if (planes != 1) return "its bitmap header names " + counted(planes, "plane", "planes") + " (1 is read)";
    if (depth != 1 && depth != 4 && depth != 8 && depth != 16 && depth != 24 && depth != 32)
        return "its bitmap has " + std::to_string(depth) + " bits a pixel";
    const bool run_length = compression == 1 || compression == 2;
    if (compression > 3 || (compression == 1 && depth != 8) || (compression == 2 && depth != 4) ||
        (compression == 3 && depth != 16 && depth != 32))
        return "its bitmap has the unknown coding " + std::to_string(compression) + " for " +
               std::to_string(depth) + " bits a pixel";
    const std::uint64_t most_colours = depth <= 8 ? 1u << depth : 256;
    if (colours > most_colours)
        return "its bitmap palette has " + std::to_string(colours) + " colours (at most " +
               std::to_string(most_colours) + " for " + std::to_string(depth) + " bits a pixel)";
    if (depth <= 8 && colours == 0) colours = most_colours;
    if (depth > 8) colours = 0;
    std::uint64_t next = at + header_size + (compression == 3 && header_size == 40 ? 12 : 0);
    next += colours * (core ? 3 : 4);
    if (next > end) return "its bitmap palette is cut short";
    if (pixels_at != 0) next = pixels_at;
    if (!run_length) {
        const std::uint64_t row = (static_cast<std::uint64_t>(width) * depth + 31) / 32 * 4;
        if (next + row * static_cast<std::uint64_t>(height) > end) return "its bitmap pixels are cut short";
        return std::string();
    }
    // Run-length coding: pairs of (count, index), or an escape (0) that ends a row,
    // ends the picture, moves by a delta or starts a run of literal indices.
    std::uint64_t x = 0, y = 0;
    const std::uint64_t w = static_cast<std::uint64_t>(width), rows = static_cast<std::uint64_t>(height);
    const auto index_fault = [&](int index) {
        return depth == 8 && static_cast<std::uint64_t>(index) >= colours;
    };
    for (std::uint64_t p = next;;) {
        if (p + 2 > end) return "its run-length coded pixels do not end";
        const int count = file.byte(p), value = file.byte(p + 1);
        if (count < 0 || value < 0) return structure_cut_short;
        p += 2;
        if (count > 0) {
            if (x + static_cast<std::uint64_t>(count) > w || y >= rows || index_fault(value))
                return "a run of its run-length coded pixels leaves the picture";
            x += static_cast<std::uint64_t>(count);
        } else if (value == 0) {
            x = 0;
            ++y;
        } else if (value == 1) {
            return std::string();
        } else if (value == 2) {
            const int dx = file.byte(p), dy = file.byte(p + 1);
            if (dx < 0 || dy < 0 || p + 2 > end) return structure_cut_short;
            p += 2;
            x += static_cast<std::uint64_t>(dx);
            y += static_cast<std::uint64_t>(dy);
            if (x > w || y > rows) return "a move of its run-length coded pixels leaves the picture";
        } else {
            const std::uint64_t n = static_cast<std::uint64_t>(value);
            const std::uint64_t bytes = depth == 8 ? n : (n + 1) / 2;
            if (x + n > w || y >= rows || p + bytes > end)
                return "a run of its run-length coded pixels leaves the picture";
            for (std::uint64_t i = 0; depth == 8 && i < n; ++i)
                if (index_fault(file.byte(p + i))) return "a pixel of its bitmap names a colour its palette lacks";
            x += n;
            p += bytes + (bytes & 1);
        }
    }
}

std::string bmp_structure_fault(file_byte_window& file)
{
    unsigned char h[14];
    if (!file.read(0, h, sizeof h)) return structure_cut_short;
    const std::uint64_t pixels_at = little_endian(h + 10, 4);
    if (pixels_at < 14 || pixels_at >= file.size()) return "its pixel offset lies outside the file";
    return bitmap_structure_fault(file, 14, file.size(), false, pixels_at);
}

bool png_signature_at(file_byte_window& file, std::uint64_t at)
{
    static const unsigned char signature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    unsigned char h[8];
    return file.read(at, h, sizeof h) && std::equal(signature, signature + 8, h);
}

// A PNG's chunks in [at, end), up to its end chunk. libpng takes a chunk's length
// as it stands and reads on, a few bytes at a time, over data the file does not
// have: a 102-byte file that claims a chunk of 1.8 GB kept it busy for a minute.
std::string png_structure_fault(file_byte_window& file, std::uint64_t at, std::uint64_t end)
{
    // The signature and the header chunk are the header reader's to check.
    unsigned char h[8];
    for (at += 33; at + 8 <= end; ) {
        if (!file.read(at, h, sizeof h)) return structure_cut_short;
        const std::uint64_t length = big_endian(h, 4);
        const std::string type(reinterpret_cast<const char*>(h + 4), 4);
        if (length > 0x7FFFFFFFu || at + 12 + length > end) {
            std::string name;
            for (const char c : type) name += std::isalpha(static_cast<unsigned char>(c)) ? c : '?';
            return "its chunk \"" + name + "\" claims " + std::to_string(length) + " bytes, past the end of the file";
        }
        if (type == "IEND") break;
        at += 12 + length;
    }
    return std::string();
}

// An icon or cursor file in [at, end): its directory, and every icon it names
// inside those bounds, each a sound bitmap or a PNG (which libpng reads).
std::string icon_structure_fault(file_byte_window& file, std::uint64_t at, std::uint64_t end)
{
    unsigned char h[16];
    if (at + 6 > end || !file.read(at, h, 6)) return structure_cut_short;
    const std::uint64_t count = little_endian(h + 4, 2);
    if (little_endian(h, 2) != 0 || (little_endian(h + 2, 2) != 1 && little_endian(h + 2, 2) != 2))
        return "its icon directory is not one of icons or cursors";
    if (count == 0) return "its icon directory names no icons";
    const std::uint64_t directory_end = at + 6 + 16 * count;
    if (directory_end > end) return "its icon directory is cut short";
    for (std::uint64_t i = 0; i < count; ++i) {
        if (!file.read(at + 6 + 16 * i, h, sizeof h)) return structure_cut_short;
        const std::uint64_t bytes = little_endian(h + 8, 4);
        const std::uint64_t offset = at + little_endian(h + 12, 4);
        if (offset < directory_end || bytes < 8 || offset + bytes > end)
            return "icon " + std::to_string(i + 1) + " of " + std::to_string(count) + " lies outside the file";
        if (png_signature_at(file, offset)) {
            const std::string fault = png_structure_fault(file, offset, offset + bytes);
            if (!fault.empty()) return "icon " + std::to_string(i + 1) + ": " + fault;
            continue;
        }
        const std::string fault = bitmap_structure_fault(file, offset, offset + bytes, true, 0);
        if (!fault.empty()) return "icon " + std::to_string(i + 1) + ": " + fault;
    }
    return std::string();
}

// An animated cursor, walked as its decoder walks it: lists and the file itself are
// entered rather than skipped, so every chunk at any depth counts. Each frame is an
// icon file that fills its chunk; the header's step count is what the decoder
// allocates and indexes by, so every step must name a frame that is there.
std::string ani_structure_fault(file_byte_window& file)
{
    const std::uint64_t end = file.size();
    unsigned char h[36];
    std::uint64_t frames = 0, steps = 0, icons = 0;
    bool header = false, sequence = false;
    std::vector<std::uint64_t> indices;
    for (std::uint64_t at = 0; at < end;) {
        if (at + 8 > end || !file.read(at, h, 8)) return "a chunk of it is cut short";
        const std::string id(reinterpret_cast<const char*>(h), 4);
        const std::uint64_t length = little_endian(h + 4, 4);
        const std::uint64_t data = at + 8, next = data + length + (length & 1);
        if (id == "RIFF" || id == "LIST") {
            if (data + std::max<std::uint64_t>(length, 4) > end) return "its " + id + " chunk runs past the file's end";
            at = data + 4;
            continue;
        }
        if (data + length > end) return "its \"" + id + "\" chunk runs past the file's end";
        if (id == "anih") {
            if (header) return "it has two animated cursor headers";
            if (length != 36 || !file.read(data, h, 36)) return "its animated cursor header is not 36 bytes long";
            header = true;
            frames = little_endian(h + 4, 4);
            steps = little_endian(h + 8, 4);
            if (steps == 0) return "its animated cursor header counts no steps";
        } else if (id == "rate" || id == "seq ") {
            if (!header) return "its \"" + id + "\" chunk comes before the animated cursor header";
            if (length != 4 * steps)
                return "its \"" + id + "\" chunk holds " + std::to_string(length) + " bytes for " +
                       counted(steps, "step", "steps");
            if (id == "seq ") {
                sequence = true;
                for (std::uint64_t i = 0; i < steps; ++i) {
                    if (!file.read(data + 4 * i, h, 4)) return structure_cut_short;
                    indices.push_back(little_endian(h, 4));
                }
            }
        } else if (id == "icon") {
            // The decoder reads on from where the icon's decoder stopped.
            if (length & 1) return "frame " + std::to_string(icons + 1) + " has an odd length";
            const std::string fault = icon_structure_fault(file, data, data + length);
            if (!fault.empty()) return "frame " + std::to_string(icons + 1) + ": " + fault;
            ++icons;
        }
        at = next;
    }
    if (!header) return "it has no animated cursor header";
    if (icons == 0) return "it holds no frames";
    if (frames != icons)
        return "its animated cursor header counts " + counted(frames, "frame", "frames") + " but the file holds " +
               std::to_string(icons);
    if (!sequence && steps != icons)
        return "its animated cursor header counts " + counted(steps, "step", "steps") + " but the file holds " +
               counted(icons, "frame", "frames") + " and no sequence";
    for (const std::uint64_t index : indices)
        if (index >= icons)
            return "its sequence names frame " + std::to_string(index) + " of " + std::to_string(icons);
    return std::string();
}

std::string pcx_structure_fault(file_byte_window& file)
{
    unsigned char h[128];
    if (!file.read(0, h, sizeof h)) return structure_cut_short;
    const std::uint64_t x0 = little_endian(h + 4, 2), y0 = little_endian(h + 6, 2);
    const std::uint64_t x1 = little_endian(h + 8, 2), y1 = little_endian(h + 10, 2);
    const std::uint64_t planes = h[65], line = little_endian(h + 66, 2);
    if (h[2] > 1) return "its PCX coding " + std::to_string(h[2]) + " is unknown";
    if (h[3] != 8 || (planes != 1 && planes != 3) || (planes == 1 && h[1] != 5))
        return "it is a PCX picture of " + std::to_string(h[3]) + " bits in " + counted(planes, "plane", "planes") +
               " (8 bits in 1 or 3 are read)";
    if (x1 < x0 || y1 < y0) return "its PCX window is empty";
    if (line < x1 - x0 + 1)
        return "its rows hold " + std::to_string(line) + " bytes for " + std::to_string(x1 - x0 + 1) + " pixels";
    if (planes == 1 && (file.size() < 128 + 769 || file.byte(file.size() - 769) != 12))
        return "its PCX palette is missing";
    return std::string();
}

// A TGA picture: its header, identification, colour map and pixels, run-length coded
// or not, inside the file, and every colour index inside the map.
std::string tga_structure_fault(file_byte_window& file)
{
    unsigned char h[18];
    if (!file.read(0, h, sizeof h)) return structure_cut_short;
    const int type = h[2];
    const bool mapped = type == 1 || type == 9;
    const bool run_length = type >= 9;
    const std::uint64_t map_length = little_endian(h + 5, 2), map_entry = h[7];
    const std::uint64_t width = little_endian(h + 12, 2), height = little_endian(h + 14, 2), depth = h[16];
    if (type != 1 && type != 2 && type != 3 && type != 9 && type != 10 && type != 11)
        return "its TGA picture type " + std::to_string(type) + " is unknown";
    // The decoder reads a map of three bytes an entry, whatever the header says.
    if ((mapped && (h[1] != 1 || map_length == 0)) || h[1] > 1 || (h[1] == 1 && map_entry != 24))
        return "its TGA colour map does not match its picture type";
    if (h[1] == 1 && little_endian(h + 3, 2) != 0)
        return "its TGA colour map starts at entry " + std::to_string(little_endian(h + 3, 2)) +
               " (the decoder reads maps that start at 0)";
    if (depth != 8 && depth != 16 && depth != 24 && depth != 32)
        return "its TGA pixels have " + std::to_string(depth) + " bits";
    if ((mapped || type == 3 || type == 11) && depth != 8 && !(type % 8 == 3 && depth == 16))
        return "its TGA pixels have " + std::to_string(depth) + " bits for a picture of colour indices or greys";
    std::uint64_t at = 18 + h[0];
    if (h[1] == 1) at += map_length * 3;
    if (at > file.size()) return "its TGA colour map is cut short";
    const std::uint64_t pixel = depth / 8, total = width * height;
    const auto index_fault = [&](std::uint64_t p, std::uint64_t n) {
        for (std::uint64_t i = 0; mapped && i < n; ++i)
            if (static_cast<std::uint64_t>(file.byte(p + i)) >= map_length) return true;
        return false;
    };
    if (!run_length) {
        if (at + total * pixel > file.size()) return "its TGA pixels are cut short";
        if (index_fault(at, total)) return "a pixel of its TGA picture names a colour its map lacks";
        return std::string();
    }
    for (std::uint64_t done = 0; done < total;) {
        const int packet = file.byte(at++);
        if (packet < 0) return "its TGA pixels are cut short";
        const std::uint64_t n = static_cast<std::uint64_t>(packet & 0x7F) + 1;
        if (done + n > total) return "a run of its TGA pixels passes the picture's end";
        const std::uint64_t bytes = packet & 0x80 ? pixel : n * pixel;
        if (at + bytes > file.size()) return "its TGA pixels are cut short";
        if (index_fault(at, bytes)) return "a pixel of its TGA picture names a colour its map lacks";
        at += bytes;
        done += n;
    }
    return std::string();
}

// A GIF: every frame has pixels, a code size the decoder reads, and its data
// sub-blocks inside the file.
std::string gif_structure_fault(file_byte_window& file)
{
    unsigned char h[13];
    if (!file.read(0, h, sizeof h)) return structure_cut_short;
    std::uint64_t at = 13;
    if (h[10] & 0x80) at += 3u << ((h[10] & 7) + 1);
    const auto skip_sub_blocks = [&file, &at]() {
        for (;;) {
            const int n = file.byte(at++);
            if (n < 0) return false;
            if (n == 0) return true;
            at += static_cast<std::uint64_t>(n);
            if (at > file.size()) return false;
        }
    };
    std::uint64_t frames = 0;
    for (;;) {
        const int block = file.byte(at++);
        if (block == 0x2C) {
            unsigned char d[9];
            if (!file.read(at, d, sizeof d)) return structure_cut_short;
            ++frames;
            if (little_endian(d + 4, 2) == 0 || little_endian(d + 6, 2) == 0)
                return "frame " + std::to_string(frames) + " has no pixels";
            at += sizeof d;
            if (d[8] & 0x80) at += 3u << ((d[8] & 7) + 1);
            const int code_size = file.byte(at++);
            if (code_size < 0) return "frame " + std::to_string(frames) + " is cut short";
            if (code_size < 2 || code_size > 8)
                return "frame " + std::to_string(frames) + " has the code size " + std::to_string(code_size) +
                       " (2 to 8)";
            if (!skip_sub_blocks()) return "frame " + std::to_string(frames) + " is cut short";
        } else if (block == 0x21) {
            ++at;
            if (!skip_sub_blocks()) return "an extension block is cut short";
        } else if (block == 0x3B || block < 0) {
            break;
        }
        // The decoder passes over any other byte between blocks.
    }
    if (frames == 0) return "it holds no frames";
    return std::string();
}

// An XPM: its strings, past comments, as the decoder collects them; it indexes them
// by the counts of the first, and each row by the pixels it names.
std::string xpm_structure_fault(file_byte_window& file)
{
    // The decoder reads the file as one C string and takes comments out of it before
    // it looks for strings, wherever they start: a NUL byte, or a comment without its
    // end anywhere, sends it past the end of its buffer.
    std::uint64_t open_comment = 0;
    bool in_comment = false;
    for (std::uint64_t at = 0; at < file.size(); ++at) {
        const int c = file.byte(at);
        if (c == 0) return "it holds a NUL byte";
        if (!in_comment && c == '/' && file.byte(at + 1) == '*') {
            in_comment = true;
            open_comment = ++at;
        } else if (in_comment && c == '*' && file.byte(at + 1) == '/' && at > open_comment) {
            in_comment = false;
            ++at;
        } else if (!in_comment && c == '*' && file.byte(at + 1) == '/') {
            return "it ends a comment it never began";
        }
    }
    if (in_comment) return "a comment of it does not end";
    // The decoder counts a string to each line: one that spans lines, or two on one
    // line, makes it index past the strings it made room for.
    std::uint64_t line = 0, string_line = ~std::uint64_t(0);
    for (std::uint64_t at = 0; at < file.size();) {
        const int c = file.byte(at++);
        if (c == '\n') ++line;
        if (c == '/' && file.byte(at) == '*') {
            for (++at; at < file.size() && !(file.byte(at) == '*' && file.byte(at + 1) == '/'); ++at)
                if (file.byte(at) == '\n') ++line;
            at += 2;
        } else if (c == '"') {
            if (string_line == line) return "a line of it holds two strings";
            string_line = line;
            for (; at < file.size() && file.byte(at) != '"'; ++at) {
                // A comment inside a string is passed over here; the reading below
                // decides what the decoder makes of it.
                if (file.byte(at) == '/' && file.byte(at + 1) == '*') {
                    for (at += 2; at < file.size() && !(file.byte(at) == '*' && file.byte(at + 1) == '/'); ++at) {}
                    ++at;
                    continue;
                }
                if (file.byte(at) == '\n') return "a string of it runs over the end of a line";
            }
            if (at >= file.size()) return "a string of it does not end";
            ++at;
        }
    }
    std::string text(file.size(), '\0');
    if (!file.read(0, reinterpret_cast<unsigned char*>(&text[0]), text.size())) return structure_cut_short;
    const xpm_decoder_reading reading = read_xpm_as_decoder(text);
    if (!reading.fault.empty()) return reading.fault;
    if (reading.overlap > 0 && xpm_text_for_decoder(text).empty())
        return "its strings outgrow the text before them";
    const std::vector<std::string>& strings = reading.strings;
    if (strings.empty()) return "it holds no strings";
    for (const std::string& string : strings)
        if (string.find('\n') != std::string::npos) return "a string of it runs over the end of a line";
    std::uint64_t values[4] = {0, 0, 0, 0};
    std::size_t at = 0;
    const std::string& first = strings.front();
    const auto first_byte = [&first](std::size_t i) { return i < first.size() ? first[i] : '\0'; };
    for (std::uint64_t& value : values) {
        while (first_byte(at) == ' ' || first_byte(at) == '\t') ++at;
        char c = first_byte(at);
        if (c < '0' || c > '9') return "its first string does not give four numbers";
        for (; c >= '0' && c <= '9'; c = first_byte(++at)) value = std::min<std::uint64_t>(value * 10 + (c - '0'), 1ull << 40);
    }
    const std::uint64_t width = values[0], height = values[1], colours = values[2], characters = values[3];
    if (characters == 0 || characters > 7) return "its pixels have " + std::to_string(characters) + " characters (1 to 7)";
    if (colours == 0 || colours > 65536) return "it names " + std::to_string(colours) + " colours (1 to 65536)";
    if (strings.size() < 1 + colours + height)
        return "it holds " + std::to_string(strings.size()) + " strings where its first names " +
               std::to_string(1 + colours + height);
    for (std::uint64_t i = 1; i <= colours; ++i)
        if (strings[i].size() < characters) return "colour " + std::to_string(i) + " has no name of its own";
    for (std::uint64_t i = 0; i < height; ++i)
        if (strings[1 + colours + i].size() < width * characters)
            return "row " + std::to_string(i + 1) + " holds fewer than " + std::to_string(width) + " pixels";
    return std::string();
}

// An IFF bitmap: its header chunk, then a body, both inside the file.
std::string iff_structure_fault(file_byte_window& file)
{
    unsigned char h[20];
    if (!file.read(0, h, 12)) return structure_cut_short;
    bool header = false;
    std::uint64_t planes = 0, transparent = 0, map_entries = 0;
    for (std::uint64_t at = 12; at < file.size();) {
        if (!file.read(at, h, 8)) return "a chunk of it is cut short";
        const std::string id(reinterpret_cast<const char*>(h), 4);
        const std::uint64_t length = big_endian(h + 4, 4);
        if (at + 8 + length > file.size()) return "its \"" + id + "\" chunk runs past the file's end";
        if (id == "BMHD") {
            if (length < 20 || !file.read(at + 8, h, 20)) return "its bitmap header is cut short";
            planes = h[8];
            transparent = big_endian(h + 12, 2);
            if (big_endian(h, 2) == 0 || big_endian(h + 2, 2) == 0) return "its bitmap header names no pixels";
            if ((planes < 1 || planes > 8) && planes != 24) return "its bitmap has " + std::to_string(planes) + " planes";
            if (h[10] > 1) return "its bitmap coding " + std::to_string(h[10]) + " is unknown";
            header = true;
        } else if (id == "CMAP") {
            map_entries = length / 3;
        } else if (id == "BODY") {
            if (!header) return "its body comes before its bitmap header";
            // The decoder looks colours up in the map by index, the transparent one too.
            if (planes <= 8) {
                const std::uint64_t entries = map_entries != 0 ? map_entries : 1u << planes;
                if (entries < (1u << planes) || transparent >= entries)
                    return "its colour map of " + std::to_string(entries) + " entries lacks colours its " +
                           counted(planes, "plane", "planes") + " or its transparent colour " +
                           std::to_string(transparent) + " name";
            }
            return std::string();
        }
        at += 8 + length + (length & 1);
    }
    return "it has no body";
}

} // namespace

xpm_decoder_reading read_xpm_as_decoder(const std::string& text)
{
    xpm_decoder_reading reading;
    const std::size_t n = text.size();
    const auto at = [&text, n](std::size_t i) { return i < n ? text[i] : '\0'; };
    // Comments out, outside quotes (double or single, where a backslash keeps a
    // quote from closing); the decoder moves the rest of the text down over each
    // comment and then steps over the character that lands where the comment began.
    std::string bare;
    bare.reserve(n);
    for (std::size_t p = 0; p < n; ++p) {
        const char c = at(p);
        if (c == '"' || c == '\'') {
            bare += c;
            for (++p; p < n; ++p) {
                bare += at(p);
                if (at(p) == c && at(p - 1) != '\\') break;
            }
            if (p >= n) break;
            continue;
        }
        if (c == '/' && at(p + 1) == '*') {
            std::size_t q = p + 2;
            while (q < n && !(at(q) == '*' && at(q + 1) == '/')) ++q;
            if (q >= n) {
                reading.fault = "a comment of it does not end";
                return reading;
            }
            p = q + 2;
            if (p >= n) break;
        }
        bare += at(p);
    }
    // Strings out; the decoder steps over the character after each closing quote,
    // and one that ends the text (or a quote never closed) sends it past the end.
    std::size_t kept = 0;
    for (std::size_t p = 0; p < bare.size(); ++p) {
        if (bare[p] != '"') continue;
        const std::size_t q = bare.find('"', p + 1);
        if (q == std::string::npos) {
            reading.fault = "a string of it does not end";
            return reading;
        }
        if (q + 1 >= bare.size()) {
            reading.fault = "it ends with the quote that closes its last string";
            return reading;
        }
        const std::size_t length = q - p - 1;
        // Each string is copied down to where the strings before it end; what lies
        // between is all that keeps the copy from overlapping its own source.
        const std::size_t dropped = p + 1 - kept;
        if (length > dropped) reading.overlap = std::max<std::uint64_t>(reading.overlap, length - dropped);
        reading.strings.push_back(bare.substr(p + 1, length));
        kept += length + 1;
        p = q + 1;
    }
    return reading;
}

std::string xpm_text_for_decoder(const std::string& text)
{
    const xpm_decoder_reading reading = read_xpm_as_decoder(text);
    if (reading.overlap == 0) return text;
    if (text.compare(0, 9, "/* XPM */") != 0) return std::string();
    // Blanks outside strings and comments are dropped with the rest of the text
    // there; but a place right behind the header, or a quote the reader's comment
    // pass sees otherwise than its string pass, can change what it reads. The first
    // of a few places (behind the header, the starts of lines) where the blanks leave
    // every string as it was is taken.
    const std::string blanks(reading.overlap, ' ');
    int tries = 0;
    for (std::size_t where = 9; where < text.size() && tries < 32; ++where) {
        if (where > 10 && text[where - 1] != '\n') continue;
        ++tries;
        std::string padded = text.substr(0, where) + blanks + text.substr(where);
        const xpm_decoder_reading given = read_xpm_as_decoder(padded);
        if (given.fault.empty() && given.overlap == 0 && given.strings == reading.strings) return padded;
    }
    return std::string();
}

std::string picture_structure_fault(const std::string& path, picture_format format)
{
    if (format == picture_format::pnm) return pnm_header_fault(path);
    file_byte_window file(path);
    switch (format) {
    case picture_format::bmp: return bmp_structure_fault(file);
    case picture_format::ico:
    case picture_format::cur: return icon_structure_fault(file, 0, file.size());
    case picture_format::ani: return ani_structure_fault(file);
    case picture_format::pcx: return pcx_structure_fault(file);
    case picture_format::tga: return tga_structure_fault(file);
    case picture_format::gif: return gif_structure_fault(file);
    case picture_format::xpm: return xpm_structure_fault(file);
    case picture_format::iff: return iff_structure_fault(file);
    case picture_format::png: return png_structure_fault(file, 0, file.size());
    default: return std::string();  // libjpeg and libtiff check what they read
    }
}

} // namespace pelarn
