#include "materials/png_writer_picture.h"

#include <png.h>

#include <csetjmp>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <memory>
#include <new>
#include <stdexcept>
#include <vector>

#include <wx/image.h>

#include "util/error.h"

namespace pelarn {

namespace {

// The palette the toolkit's writer makes of a picture's pixels: each (colour, alpha)
// in the order the pixels first show it, at most 256. A table of its own, so that
// counting the pixels' colours costs no memory.
class png_palette_table {
public:
    static constexpr int most = PNG_MAX_PALETTE_LENGTH;

    // The entry of `key`, added where it is new; -1 where it would be entry `most`.
    int add(std::uint32_t key)
    {
        std::size_t slot = where(key);
        if (used_[slot]) return entries_[slot];
        if (count_ == most) return -1;
        used_[slot] = true;
        keys_[slot] = key;
        entries_[slot] = static_cast<std::uint16_t>(count_);
        order_[count_] = key;
        return count_++;
    }

    // The entry of `key`; -1 where it has none.
    int find(std::uint32_t key) const
    {
        const std::size_t slot = where(key);
        return used_[slot] ? entries_[slot] : -1;
    }

    int count() const { return count_; }
    // The key of entry `i`.
    std::uint32_t key(int i) const { return order_[i]; }

private:
    static constexpr std::size_t slots = 1024;

    // The slot of `key`, or the free slot where it would go.
    std::size_t where(std::uint32_t key) const
    {
        std::size_t slot = (key * 2654435761u) >> 22;
        while (used_[slot] && keys_[slot] != key) slot = (slot + 1) % slots;
        return slot;
    }

    bool used_[slots] = {};
    std::uint32_t keys_[slots] = {};
    std::uint16_t entries_[slots] = {};
    std::uint32_t order_[most] = {};
    int count_ = 0;
};

// A pixel's colour and alpha as one palette key.
std::uint32_t palette_key(const unsigned char* rgb, unsigned char alpha)
{
    return std::uint32_t(rgb[0]) << 24 | std::uint32_t(rgb[1]) << 16 | std::uint32_t(rgb[2]) << 8 | alpha;
}

// What libpng's callbacks share with the writer. libpng's errors leave through a jump
// back into write_rows: nothing on the way holds anything to release, and the
// callbacks neither allocate nor throw.
struct png_save_state {
    const png_byte_sink* sink = nullptr;
    // What the sink threw, thrown again once libpng has let go.
    std::exception_ptr thrown;
    // An allocation of libpng or zlib failed.
    bool short_of_memory = false;
    // libpng's complaint, copied: its own text may lie on a stack the jump leaves.
    char complaint[160] = {};
    std::jmp_buf jump;
};

png_save_state& state_of_errors(png_structp png) { return *static_cast<png_save_state*>(png_get_error_ptr(png)); }

extern "C" {

[[noreturn]] static void png_save_error(png_structp png, png_const_charp message)
{
    png_save_state& state = state_of_errors(png);
    std::strncpy(state.complaint, message ? message : "", sizeof state.complaint - 1);
    std::longjmp(state.jump, 1);
}

// A warning (a failed allocation libpng can go on without, an sBIT it drops) changes
// nothing the writer reports.
static void png_save_warning(png_structp, png_const_charp) {}

static png_voidp png_save_malloc(png_structp png, png_alloc_size_t size)
{
    void* block = std::malloc(size);
    if (!block) static_cast<png_save_state*>(png_get_mem_ptr(png))->short_of_memory = true;
    return block;
}

static void png_save_free(png_structp, png_voidp block) { std::free(block); }

static void png_save_write(png_structp png, png_bytep bytes, png_size_t size)
{
    auto& state = *static_cast<png_save_state*>(png_get_io_ptr(png));
    bool written = false;
    try {
        (*state.sink)(bytes, size);
        written = true;
    } catch (...) {
        state.thrown = std::current_exception();
    }
    if (!written) png_error(png, "the bytes could not be written");
}

static void png_save_flush(png_structp) {}

} // extern "C"

// How the picture is written, decided before libpng is started.
struct png_layout {
    bool palette = false;
    bool alpha_channel = false;
    png_color colours[PNG_MAX_PALETTE_LENGTH] = {};
    png_byte alphas[PNG_MAX_PALETTE_LENGTH] = {};
    int palette_size = 0;
    // Entries of `alphas` written as tRNS: 0 for none.
    int transparent_entries = 0;
    // Pixels a metre; 0 for no pHYs chunk.
    png_uint_32 resolution_x = 0;
    png_uint_32 resolution_y = 0;
    png_palette_table table;
};

// The resolution options as pixels a metre, as the toolkit's writers read them.
void resolution_of(const wxImage& picture, png_layout& layout)
{
    int x = 0, y = 0;
    if (picture.HasOption(wxIMAGE_OPTION_RESOLUTIONX) && picture.HasOption(wxIMAGE_OPTION_RESOLUTIONY)) {
        x = picture.GetOptionInt(wxIMAGE_OPTION_RESOLUTIONX);
        y = picture.GetOptionInt(wxIMAGE_OPTION_RESOLUTIONY);
    } else if (picture.HasOption(wxIMAGE_OPTION_RESOLUTION)) {
        x = y = picture.GetOptionInt(wxIMAGE_OPTION_RESOLUTION);
    } else {
        return;
    }
    int unit = picture.GetOptionInt(wxIMAGE_OPTION_RESOLUTIONUNIT);
    if (unit == 0) unit = wxIMAGE_RESOLUTION_INCHES;
    if (unit == wxIMAGE_RESOLUTION_INCHES) {
        const double inches_in_metre = 10000.0 / 254;
        x = int(x * inches_in_metre);
        y = int(y * inches_in_metre);
    } else if (unit == wxIMAGE_RESOLUTION_CM) {
        x *= 100;
        y *= 100;
    }
    if (x && y) {
        layout.resolution_x = static_cast<png_uint_32>(x);
        layout.resolution_y = static_cast<png_uint_32>(y);
    }
}

// The palette of a picture that has one, where its pixels fit 256 entries.
void palette_of(const wxImage& picture, png_layout& layout)
{
    const bool mask = picture.HasMask();
    const unsigned char* alpha = picture.GetAlpha();
    const unsigned char mask_rgb[3] = {picture.GetMaskRed(), picture.GetMaskGreen(), picture.GetMaskBlue()};
    // Beside both, the toolkit's writer makes its table of colours alone but looks the
    // pixels up by colour and alpha, finds no entry and refuses the save: such a picture
    // is written as it writes it without its palette.
    if (mask && alpha) return;
    png_palette_table& table = layout.table;
    // The mask colour's entry comes first, and is the one transparent. Its colour is
    // the mask colour also where no pixel holds it (the toolkit's writer leaves it to
    // whatever its stack held).
    if (mask) table.add(palette_key(mask_rgb, 0));
    const unsigned char* rgb = picture.GetData();
    const std::size_t pixels = std::size_t(picture.GetWidth()) * picture.GetHeight();
    std::uint32_t last = 0;
    bool any = false;
    for (std::size_t i = 0; i < pixels; ++i, rgb += 3) {
        const std::uint32_t key = palette_key(rgb, alpha ? alpha[i] : 0);
        if (any && key == last) continue;
        if (table.add(key) < 0) return;
        last = key;
        any = true;
    }
    layout.palette = true;
    layout.palette_size = table.count();
    for (int i = 0; i < table.count(); ++i) {
        const std::uint32_t key = table.key(i);
        layout.colours[i] = {png_byte(key >> 24), png_byte(key >> 16), png_byte(key >> 8)};
        layout.alphas[i] = png_byte(key);
    }
    if (mask) {
        layout.alphas[0] = 0;
        layout.transparent_entries = 1;
    } else if (alpha) {
        layout.transparent_entries = table.count();
    }
}

// Row `y` of `picture` as libpng takes it, in `row` where it is not the picture's own.
const unsigned char* row_of(const wxImage& picture, const png_layout& layout, int y, unsigned char* row)
{
    const int width = picture.GetWidth();
    const unsigned char* rgb = picture.GetData() + std::size_t(y) * width * 3;
    const unsigned char* alpha = picture.GetAlpha() ? picture.GetAlpha() + std::size_t(y) * width : nullptr;
    if (layout.palette) {
        std::uint32_t last = 0;
        unsigned char last_entry = 0;
        for (int x = 0; x < width; ++x, rgb += 3) {
            const std::uint32_t key = palette_key(rgb, alpha ? alpha[x] : 0);
            if (x == 0 || key != last) {
                last = key;
                last_entry = static_cast<unsigned char>(layout.table.find(key));
            }
            row[x] = last_entry;
        }
        return row;
    }
    if (!layout.alpha_channel) return rgb;
    const bool mask = picture.HasMask();
    const unsigned char mask_r = picture.GetMaskRed(), mask_g = picture.GetMaskGreen(), mask_b = picture.GetMaskBlue();
    unsigned char* out = row;
    for (int x = 0; x < width; ++x, rgb += 3, out += 4) {
        out[0] = rgb[0];
        out[1] = rgb[1];
        out[2] = rgb[2];
        out[3] = alpha ? alpha[x] : 255;
        if (mask && rgb[0] == mask_r && rgb[1] == mask_g && rgb[2] == mask_b) out[3] = 0;
    }
    return row;
}

// Encodes `picture` with the started `png`; false where libpng gave up (`state` says
// why). Nothing in here outlives a jump out of libpng but what the caller releases.
bool write_rows(png_structp png, png_infop info, const wxImage& picture, const png_layout& layout, unsigned char* row,
                png_save_state& state)
{
    if (setjmp(state.jump)) return false;
    png_set_write_fn(png, &state, png_save_write, png_save_flush);
    const int colour_type = layout.palette        ? PNG_COLOR_TYPE_PALETTE
                            : layout.alpha_channel ? PNG_COLOR_TYPE_RGB_ALPHA
                                                   : PNG_COLOR_TYPE_RGB;
    png_set_IHDR(png, info, static_cast<png_uint_32>(picture.GetWidth()), static_cast<png_uint_32>(picture.GetHeight()),
                 8, colour_type, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_BASE, PNG_FILTER_TYPE_BASE);
    if (layout.palette) {
        png_set_PLTE(png, info, layout.colours, layout.palette_size);
        if (layout.transparent_entries > 0)
            png_set_tRNS(png, info, layout.alphas, layout.transparent_entries, nullptr);
    }
    if (layout.resolution_x && layout.resolution_y)
        png_set_pHYs(png, info, layout.resolution_x, layout.resolution_y, PNG_RESOLUTION_METER);
    png_color_8 significant{};
    significant.red = significant.green = significant.blue = 8;
    if (layout.alpha_channel) significant.alpha = 8;
    png_set_sBIT(png, info, &significant);
    png_write_info(png, info);
    png_set_shift(png, &significant);
    png_set_packing(png);
    for (int y = 0; y < picture.GetHeight(); ++y)
        png_write_row(png, const_cast<png_bytep>(row_of(picture, layout, y, row)));
    png_write_end(png, info);
    return true;
}

// A failed allocation.
[[noreturn]] void short_of_memory() { throw std::bad_alloc(); }

} // namespace

void write_png(const wxImage& picture, const png_byte_sink& sink)
{
    if (!picture.IsOk()) PELARN_THROW(std::invalid_argument, "the picture has no pixels");
    // The layout is decided and every buffer of the program's own allocated before
    // libpng starts: a shortage here throws as anywhere else.
    auto layout = std::make_unique<png_layout>();
    resolution_of(picture, *layout);
    if (picture.HasPalette()) palette_of(picture, *layout);
    layout->alpha_channel = !layout->palette && (picture.HasAlpha() || picture.HasMask());
    std::vector<unsigned char> row(std::size_t(picture.GetWidth()) * (layout->alpha_channel ? 4 : 3));
    png_save_state state;
    state.sink = &sink;
    png_structp png = png_create_write_struct_2(PNG_LIBPNG_VER_STRING, &state, png_save_error, png_save_warning, &state,
                                                png_save_malloc, png_save_free);
    if (!png) short_of_memory();
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        short_of_memory();
    }
    const bool written = write_rows(png, info, picture, *layout, row.data(), state);
    png_destroy_write_struct(&png, &info);
    if (written) return;
    if (state.thrown) std::rethrow_exception(state.thrown);
    if (state.short_of_memory) short_of_memory();
    PELARN_THROW(std::runtime_error, std::string("the PNG writer failed: ") + state.complaint);
}

} // namespace pelarn
