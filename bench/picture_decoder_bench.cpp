// Pictures read through the program's picture path (read_picture_file), the toolkit
// decoding in the calling process (the old way, arg 0) against a decoder process (the
// program's way, arg 1), in one run: 1,000 small textures of 64 x 64 pixels (PNG, read
// alone, loaded as textures, and read by four threads at once), the first of them after a
// start (beside a bare process start, /bin/true, for scale), 100 damaged pictures the
// toolkit refuses (refused by their checksums; and with checksums made whole, each
// costing the decoder that read it), one 8192 x 8192 PNG and one
// 2048 x 2048 XPM; and palette pictures, whose palette is checked against their
// pixels (1,000 GIFs of 64 x 64, beside the thousand PNGs of the same size, and one
// 8192 x 8192 palette PNG). The pictures are made by the toolkit in a temporary folder first.
// Both ways start from a warm state: the decoder template runs, the decoder pool is
// filled and the files are in the page cache before timing. Run it pinned to one core
// (taskset -c N) to weigh the processes' work rather than the cores' count.
// The decoders' heap backs large blocks with huge pages where the system grants them
// on request, and this process's does not: for the large pictures' rows on the same
// kind of pages, run it with GLIBC_TUNABLES=glibc.malloc.hugetlb=1, and one row
// (--benchmark_filter=png_8192/0) to a process.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <benchmark/benchmark.h>
#include <wx/image.h>
#include <wx/init.h>
#include <wx/mstream.h>
#include <wx/palette.h>
#include <wx/imagpng.h>
#include <zlib.h>

#include "materials/image_handlers.h"
#include "materials/picture_decoder.h"
#include "materials/texture_image.h"

extern char** environ;

namespace {

struct bench_pictures {
    std::string folder;
    std::vector<std::string> small;
    std::vector<std::string> damaged;
    std::vector<std::string> damaged_whole;
    std::string huge_png;
    std::string large_xpm;
    std::vector<std::string> small_gifs;
    std::string huge_palette_png;
};

// A picture of smooth gradients with a little texture: what photographs and painted
// textures compress like, neither flat nor noise.
wxImage made_picture(int width, int height)
{
    wxImage picture(width, height);
    unsigned char* p = picture.GetData();
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x, p += 3) {
            p[0] = static_cast<unsigned char>(x * 255 / width);
            p[1] = static_cast<unsigned char>(y * 255 / height);
            p[2] = static_cast<unsigned char>((x ^ y) & 0x3F);
        }
    return picture;
}

// The same gradients in 256 colours of a palette, 16 steps each way, with a little
// texture: runs of a few pixels of one colour, as a dithered palette picture has them.
wxImage made_palette_picture(int width, int height)
{
    unsigned char red[256], green[256], blue[256];
    for (int i = 0; i < 256; ++i) {
        red[i] = static_cast<unsigned char>((i >> 4) * 17);
        green[i] = static_cast<unsigned char>((i & 15) * 17);
        blue[i] = static_cast<unsigned char>(i & 1 ? 0x30 : 0x08);
    }
    wxImage picture(width, height);
    unsigned char* p = picture.GetData();
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x, p += 3) {
            const int entry = (x * 16 / width) << 4 | (y * 16 / height & 14) | ((x ^ y) >> 2 & 1);
            p[0] = red[entry];
            p[1] = green[entry];
            p[2] = blue[entry];
        }
    picture.SetPalette(wxPalette(256, red, green, blue));
    picture.SetOption(wxIMAGE_OPTION_PNG_FORMAT, wxPNG_TYPE_PALETTE);
    return picture;
}

// `png` with every chunk's checksum made to match its type and data.
std::string with_whole_checksums(std::string png)
{
    for (std::size_t at = 8; at + 12 <= png.size();) {
        const auto byte = [&png](std::size_t i) { return static_cast<std::uint32_t>(static_cast<unsigned char>(png[i])); };
        const std::size_t length = byte(at) << 24 | byte(at + 1) << 16 | byte(at + 2) << 8 | byte(at + 3);
        if (length > png.size() - at - 12) break;
        const std::uint32_t sum =
            static_cast<std::uint32_t>(::crc32(0L, reinterpret_cast<const Bytef*>(png.data() + at + 4), static_cast<uInt>(4 + length)));
        for (int i = 0; i < 4; ++i) png[at + 8 + length + i] = static_cast<char>(sum >> (24 - 8 * i));
        at += 12 + length;
    }
    return png;
}

const bench_pictures& pictures()
{
    static wxInitializer wx_base;
    static const bench_pictures made = [] {
        pelarn::ensure_image_handlers();
        bench_pictures b;
        b.folder = (std::filesystem::temp_directory_path() / "pelarn_picture_decoder_bench").string();
        std::filesystem::create_directories(b.folder);
        const wxImage small = made_picture(64, 64);
        for (int i = 0; i < 1000; ++i) {
            b.small.push_back(b.folder + "/small_" + std::to_string(i) + ".png");
            if (!std::filesystem::exists(b.small.back())) small.SaveFile(b.small.back(), wxBITMAP_TYPE_PNG);
        }
        // Damaged in their compressed data: the toolkit reads the header and refuses
        // the pixels ("IDAT: CRC error").
        for (int i = 0; i < 100; ++i) {
            b.damaged.push_back(b.folder + "/damaged_" + std::to_string(i) + ".png");
            if (std::filesystem::exists(b.damaged.back())) continue;
            small.SaveFile(b.damaged.back(), wxBITMAP_TYPE_PNG);
            std::fstream file(b.damaged.back(), std::ios::in | std::ios::out | std::ios::binary);
            std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
            const std::size_t data = bytes.find("IDAT") + 5;
            file.seekp(static_cast<std::streamoff>(data));
            file.put(static_cast<char>(bytes[data] ^ 0x5a));
        }
        // Damaged at the end of their compressed data, with every checksum made to
        // match: only a decoder finds the damage ("incorrect data check").
        for (int i = 0; i < 100; ++i) {
            b.damaged_whole.push_back(b.folder + "/damaged_at_end_" + std::to_string(i) + ".png");
            if (std::filesystem::exists(b.damaged_whole.back())) continue;
            wxMemoryOutputStream out;
            small.SaveFile(out, wxBITMAP_TYPE_PNG);
            std::string bytes(static_cast<std::size_t>(out.GetLength()), '\0');
            out.CopyTo(&bytes[0], bytes.size());
            const std::size_t end_of_data = bytes.find("IEND") - 4 - 4 - 1;
            bytes[end_of_data] = static_cast<char>(bytes[end_of_data] ^ 0x5a);
            std::ofstream(b.damaged_whole.back(), std::ios::binary) << with_whole_checksums(bytes);
        }
        b.huge_png = b.folder + "/huge.png";
        if (!std::filesystem::exists(b.huge_png)) made_picture(8192, 8192).SaveFile(b.huge_png, wxBITMAP_TYPE_PNG);
        // Few colours, as XPM pictures have them.
        b.large_xpm = b.folder + "/large.xpm";
        if (!std::filesystem::exists(b.large_xpm)) {
            wxImage xpm = made_picture(2048, 2048);
            unsigned char* p = xpm.GetData();
            for (int i = 0; i < 2048 * 2048 * 3; ++i) p[i] &= 0xC0;
            xpm.SaveFile(b.large_xpm, wxBITMAP_TYPE_XPM);
        }
        const wxImage small_palette = made_palette_picture(64, 64);
        for (int i = 0; i < 1000; ++i) {
            b.small_gifs.push_back(b.folder + "/small_" + std::to_string(i) + ".gif");
            if (!std::filesystem::exists(b.small_gifs.back())) small_palette.SaveFile(b.small_gifs.back(), wxBITMAP_TYPE_GIF);
        }
        b.huge_palette_png = b.folder + "/huge_palette.png";
        if (!std::filesystem::exists(b.huge_palette_png))
            made_palette_picture(8192, 8192).SaveFile(b.huge_palette_png, wxBITMAP_TYPE_PNG);
        return b;
    }();
    return made;
}

void use_way(benchmark::State& state)
{
    pelarn::picture_decoder_settings settings;
    settings.in_process = state.range(0) == 0;
    pelarn::set_picture_decoder_settings(settings);
    state.SetLabel(settings.in_process ? "in process" : "decoder process");
}

// Runs `work` once untimed, the way set (the files in the page cache, the decoders
// running), then times it.
template <typename Work>
void warm_then_timed(benchmark::State& state, Work work)
{
    use_way(state);
    work();
    for (auto _ : state) work();
}

void read_all(const std::vector<std::string>& paths)
{
    for (const std::string& path : paths)
        benchmark::DoNotOptimize(
            pelarn::read_picture_file(path, pelarn::texture_image::picture_limit(), "failed").GetData());
}

void thousand_small_pngs(benchmark::State& state)
{
    const bench_pictures& b = pictures();
    warm_then_timed(state, [&] { read_all(b.small); });
}
BENCHMARK(thousand_small_pngs)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same thousand as the program loads textures: each read, mirrored and given
// its thumbnails, the work around the decode that a user's document load pays too.
void load_textures(const std::vector<std::string>& paths)
{
    for (const std::string& path : paths) {
        pelarn::texture_image texture;
        texture.load(path);
        benchmark::DoNotOptimize(texture.color_at_uv(pelarn::uv(0.5f, 0.5f)));
    }
}

void thousand_small_textures(benchmark::State& state)
{
    const bench_pictures& b = pictures();
    warm_then_timed(state, [&] { load_textures(b.small); });
}
BENCHMARK(thousand_small_textures)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// Four threads at once, each reading the thousand: the decoder pool serves them side
// by side.
void thousand_small_pngs_in_four_threads(benchmark::State& state)
{
    const bench_pictures& b = pictures();
    use_way(state);
    for (auto _ : state) read_all(b.small);
}
BENCHMARK(thousand_small_pngs_in_four_threads)->Arg(0)->Arg(1)->Threads(4)->Unit(benchmark::kMillisecond)->UseRealTime();

// The first picture after a start: the program's first texture pays for a decoder
// forked by the template, which the program started beside itself, beside the
// decode; in process, the decode alone. Each iteration ends the idle decoders first,
// outside the timing.
void first_small_png_after_start(benchmark::State& state)
{
    const bench_pictures& b = pictures();
    for (auto _ : state) {
        state.PauseTiming();
        use_way(state);
        pelarn::start_picture_decoder_template();
        state.ResumeTiming();
        read_all({b.small.front()});
    }
}
BENCHMARK(first_small_png_after_start)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);

// A bare process start and end, the scale for the first picture after a start.
void bare_process_start(benchmark::State& state)
{
    char* const arguments[] = {const_cast<char*>("/bin/true"), nullptr};
    for (auto _ : state) {
        pid_t pid = -1;
        if (::posix_spawn(&pid, "/bin/true", nullptr, nullptr, arguments, environ) != 0) state.SkipWithError("no /bin/true");
        ::waitpid(pid, nullptr, 0);
    }
}
BENCHMARK(bare_process_start)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);

// A thousand round trips of a small message between this process and a child of it
// over the kind of socket a decoder answers on: the least that reading a thousand
// pictures through another process adds, beside the thousand small PNGs.
void bare_thousand_round_trips(benchmark::State& state)
{
    int ends[2];
    if (::socketpair(AF_UNIX, SOCK_SEQPACKET, 0, ends) != 0) state.SkipWithError("no socket pair");
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(ends[0]);
        char message[64];
        for (ssize_t n; (n = ::recv(ends[1], message, sizeof message, 0)) > 0;) ::send(ends[1], message, n, 0);
        ::_exit(0);
    }
    ::close(ends[1]);
    char message[64] = {};
    for (auto _ : state)
        for (int i = 0; i < 1000; ++i) {
            ::send(ends[0], message, sizeof message, 0);
            ::recv(ends[0], message, sizeof message, 0);
        }
    ::close(ends[0]);
    ::waitpid(child, nullptr, 0);
}
BENCHMARK(bare_thousand_round_trips)->Unit(benchmark::kMillisecond)->UseRealTime();

// A hundred copies of this process, which maps the toolkit as a decoder does, each
// made by fork and ended at once: the least that a hundred fresh decoders cost,
// beside the hundred damaged pictures that each end theirs.
void bare_hundred_forks(benchmark::State& state)
{
    for (auto _ : state)
        for (int i = 0; i < 100; ++i) {
            const pid_t child = ::fork();
            if (child == 0) ::_exit(0);
            ::waitpid(child, nullptr, 0);
        }
}
BENCHMARK(bare_hundred_forks)->Unit(benchmark::kMillisecond)->UseRealTime();

// 100 pictures the toolkit refuses, damaged in their compressed data as a broken
// download leaves a file: their checksums refuse them before any decoder reads them.
void refuse_all(const std::vector<std::string>& paths)
{
    for (const std::string& path : paths) {
        try {
            pelarn::read_picture_file(path, pelarn::texture_image::picture_limit(), "failed");
        } catch (const std::runtime_error&) {
        }
    }
}

void hundred_damaged_pictures(benchmark::State& state)
{
    const bench_pictures& b = pictures();
    warm_then_timed(state, [&] { refuse_all(b.damaged); });
}
BENCHMARK(hundred_damaged_pictures)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same damage with checksums that match: in process, the refusal alone; with
// decoders, each also ends the decoder that read it, and the next is forked for the
// next picture.
void hundred_damaged_pictures_with_whole_checksums(benchmark::State& state)
{
    const bench_pictures& b = pictures();
    warm_then_timed(state, [&] { refuse_all(b.damaged_whole); });
}
BENCHMARK(hundred_damaged_pictures_with_whole_checksums)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void png_8192(benchmark::State& state)
{
    const bench_pictures& b = pictures();
    warm_then_timed(state, [&] { read_all({b.huge_png}); });
}
BENCHMARK(png_8192)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

// A thousand palette GIFs of the small PNGs' size: the palette the reading keeps is
// checked against the pixels before it goes with them.
void thousand_small_palette_gifs(benchmark::State& state)
{
    const bench_pictures& b = pictures();
    warm_then_timed(state, [&] { read_all(b.small_gifs); });
}
BENCHMARK(thousand_small_palette_gifs)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void palette_png_8192(benchmark::State& state)
{
    const bench_pictures& b = pictures();
    warm_then_timed(state, [&] { read_all({b.huge_palette_png}); });
}
BENCHMARK(palette_png_8192)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

void xpm_2048(benchmark::State& state)
{
    const bench_pictures& b = pictures();
    warm_then_timed(state, [&] { read_all({b.large_xpm}); });
}
BENCHMARK(xpm_2048)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

} // namespace
