// How close a GIF's palette keeps a picture of too many colours: the program's
// reduction (materials/colour_reduction.h, each pixel taking its nearest entry) beside
// a median cut on the full 8-bit colours (Heckbert's: the box of the widest channel
// range split at its pixels' median, colours equal in that channel ordered by the next
// channels, each box's mean an entry, each pixel its nearest entry; written here,
// sharing nothing with the program) and the toolkit's quantizer
// (wxQuantize, 5/6/5-bit histogram and dithering, what saves used before), on the same
// pictures. Counters: the mean and the largest error per channel in levels, over every
// pixel. The reduction's mean error per channel must be no worse than the median cut's.
// Among the pictures is a real render: the path-tracing example rendered once at the
// renderer's 400 x 300, each channel as the 8-bit saves write it.
//
// Last, the whole GIF save of a 2048 x 2048 render-like picture to a file: the
// program's (save_picture: the colours counted and reduced, each pixel mapped, the
// file written) against the toolkit's own GIF save of the same picture (its quantizer
// and writer), the road saves took before the program had a reduction of its own. The
// program's save should take at most twice the toolkit's.
//
// The saves go to the temporary folder: a memory-backed one (TMPDIR=/dev/shm) keeps
// the disk out of the times. The median cut of the noise takes half a minute.
//
//   TMPDIR=/dev/shm build/bench/gif_palette_bench --benchmark_counters_tabular=true
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <map>
#include <random>
#include <unordered_map>
#include <vector>

#include <unistd.h>

#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/image.h>
#include <wx/palette.h>
#include <wx/quantize.h>

#include "example_render.h"
#include "materials/colour_reduction.h"
#include "materials/image_handlers.h"
#include "rendering/hdri.h"

namespace {

using pelarn::palette_colour;

struct picture {
    int width = 0, height = 0;
    std::vector<unsigned char> rgb;
};

using picture_maker = picture (*)();

picture of_size(int width, int height)
{
    picture p;
    p.width = width;
    p.height = height;
    p.rgb.resize(std::size_t(width) * height * 3);
    return p;
}

void fill_from(picture& p, const std::vector<std::array<int, 3>>& colours)
{
    for (std::size_t i = 0; i < p.rgb.size() / 3; ++i)
        for (int c = 0; c < 3; ++c) p.rgb[3 * i + c] = static_cast<unsigned char>(colours[i % colours.size()][c]);
}

// 300 colours in 150 pairs, each pair within 2 levels a channel.
picture near_pairs()
{
    std::mt19937 random(7);
    std::uniform_int_distribution<int> level(2, 253), step(-2, 2);
    std::vector<std::array<int, 3>> colours;
    for (int i = 0; i < 150; ++i) {
        const std::array<int, 3> first{level(random), level(random), level(random)};
        std::array<int, 3> second{first[0] + step(random), first[1] + step(random), first[2] + step(random)};
        if (second == first) ++second[0];
        colours.push_back(first);
        colours.push_back(second);
    }
    picture p = of_size(256, 256);
    fill_from(p, colours);
    return p;
}

// Every grey and one red pixel.
picture greys_and_red()
{
    picture p = of_size(256, 256);
    for (std::size_t i = 0; i < p.rgb.size() / 3; ++i) p.rgb[3 * i] = p.rgb[3 * i + 1] = p.rgb[3 * i + 2] = i % 256;
    p.rgb[3 * 1000] = 255;
    p.rgb[3 * 1000 + 1] = p.rgb[3 * 1000 + 2] = 0;
    return p;
}

picture random_257()
{
    std::mt19937 random(3);
    std::uniform_int_distribution<int> level(0, 255);
    std::vector<std::array<int, 3>> colours(257);
    for (auto& c : colours) c = {level(random), level(random), level(random)};
    picture p = of_size(256, 256);
    fill_from(p, colours);
    return p;
}

// 400 colours that differ only in their low bits.
picture low_bits_400()
{
    std::vector<std::array<int, 3>> colours;
    for (int i = 0; i < 400; ++i) colours.push_back({120 + (i & 7), 64 + (i >> 3 & 7), 200 + (i >> 6)});
    picture p = of_size(256, 256);
    fill_from(p, colours);
    return p;
}

picture grey_ramp_257()
{
    std::vector<std::array<int, 3>> colours;
    for (int i = 0; i < 256; ++i) colours.push_back({i, i, i});
    colours.push_back({128, 128, 129});
    picture p = of_size(257, 64);
    fill_from(p, colours);
    return p;
}

// What a render looks like: smooth shading of a few surfaces, a bright highlight and
// sampling noise.
picture render_like(int width, int height)
{
    picture p = of_size(width, height);
    std::mt19937 random(5);
    std::normal_distribution<double> noise(0, 4);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const double u = double(x) / width, v = double(y) / height;
            const bool wall = u < 0.3, floor = v > 0.7;
            const double shade = 0.35 + 0.65 * std::exp(-((u - 0.6) * (u - 0.6) + (v - 0.4) * (v - 0.4)) * 6);
            const double base[3] = {wall ? 190.0 : floor ? 170.0 : 200.0, wall ? 40.0 : floor ? 160.0 : 195.0,
                                    wall ? 35.0 : floor ? 140.0 : 185.0};
            const double highlight = 255 * std::exp(-((u - 0.55) * (u - 0.55) + (v - 0.3) * (v - 0.3)) * 400);
            for (int c = 0; c < 3; ++c) {
                const double value = base[c] * shade + highlight + noise(random);
                p.rgb[3 * (std::size_t(y) * width + x) + c] = static_cast<unsigned char>(std::min(255.0, std::max(0.0, value)));
            }
        }
    return p;
}

picture render_400x300() { return render_like(400, 300); }

// A sky: blue across, green down, red flat with noise; the channels spread unequally.
picture sky_400x300()
{
    picture p = of_size(400, 300);
    std::mt19937 random(3);
    std::normal_distribution<double> noise(0, 3);
    const auto level = [](double v) { return static_cast<unsigned char>(std::min(255.0, std::max(0.0, v))); };
    for (int y = 0; y < 300; ++y)
        for (int x = 0; x < 400; ++x) {
            unsigned char* rgb = &p.rgb[3 * (std::size_t(y) * 400 + x)];
            rgb[0] = level(60 + noise(random));
            rgb[1] = level(80 + y / 10.0 + noise(random));
            rgb[2] = level(x * 255 / 400.0);
        }
    return p;
}

// Red across, green down, blue in a few small steps.
picture ramps_400x300()
{
    picture p = of_size(400, 300);
    for (int y = 0; y < 300; ++y)
        for (int x = 0; x < 400; ++x) {
            unsigned char* rgb = &p.rgb[3 * (std::size_t(y) * 400 + x)];
            rgb[0] = static_cast<unsigned char>(x * 255 / 399);
            rgb[1] = static_cast<unsigned char>(y * 255 / 299);
            rgb[2] = static_cast<unsigned char>((x + y) % 7 * 3 + 100);
        }
    return p;
}

picture of_image(const wxImage& image)
{
    picture p = of_size(image.GetWidth(), image.GetHeight());
    std::copy(image.GetData(), image.GetData() + p.rgb.size(), p.rgb.begin());
    return p;
}

// The path-tracing example rendered once, on one thread from a fixed seed so that
// every run reduces the same picture, kept for every row that asks for it; empty where
// nothing was rendered.
const picture& real_render()
{
    static const picture rendered = [] {
        pelarn::pelarn_renderer& renderer = pelarn::bench::open_example("box_path_tracing.pelarn");
        renderer.resize_image(400, 300);
        renderer.set_base_seed(1);
        pelarn::bench::render_time time;
        if (!pelarn::bench::render_timed(renderer, 1, time)) return picture();
        wxImage image;
        renderer.image().to_image(image);
        return of_image(image);
    }();
    return rendered;
}

picture real_render_400x300() { return real_render(); }
picture render_2048() { return render_like(2048, 2048); }

picture noise_2048()
{
    picture p = of_size(2048, 2048);
    std::mt19937 random(9);
    for (auto& b : p.rgb) b = static_cast<unsigned char>(random());
    return p;
}

struct errors {
    double mean[3] = {0, 0, 0};
    int most[3] = {0, 0, 0};
};

errors errors_of(const picture& p, const std::vector<unsigned char>& written)
{
    errors e;
    double sum[3] = {0, 0, 0};
    const std::size_t pixels = p.rgb.size() / 3;
    for (std::size_t i = 0; i < pixels; ++i)
        for (int c = 0; c < 3; ++c) {
            const int off = std::abs(int(p.rgb[3 * i + c]) - int(written[3 * i + c]));
            sum[c] += off;
            e.most[c] = std::max(e.most[c], off);
        }
    for (int c = 0; c < 3; ++c) e.mean[c] = sum[c] / double(pixels);
    return e;
}

// Each pixel its nearest palette colour, every entry looked at (once a colour).
std::vector<unsigned char> mapped_by_hand(const picture& p, const std::vector<std::array<double, 3>>& palette)
{
    std::vector<std::array<int, 3>> entries;
    for (const auto& e : palette) entries.push_back({int(std::lround(e[0])), int(std::lround(e[1])), int(std::lround(e[2]))});
    std::unordered_map<std::uint32_t, std::size_t> seen;
    std::vector<unsigned char> written(p.rgb.size());
    for (std::size_t i = 0; i < p.rgb.size() / 3; ++i) {
        const unsigned char* rgb = &p.rgb[3 * i];
        const std::uint32_t key = std::uint32_t(rgb[0]) << 16 | rgb[1] << 8 | rgb[2];
        auto found = seen.find(key);
        if (found == seen.end()) {
            std::size_t best = 0;
            long best_distance = -1;
            for (std::size_t e = 0; e < entries.size(); ++e) {
                long d = 0;
                for (int c = 0; c < 3; ++c) d += long(entries[e][c] - rgb[c]) * (entries[e][c] - rgb[c]);
                if (best_distance < 0 || d < best_distance) best_distance = d, best = e;
            }
            found = seen.emplace(key, best).first;
        }
        for (int c = 0; c < 3; ++c) written[3 * i + c] = static_cast<unsigned char>(entries[found->second][c]);
    }
    return written;
}

// Heckbert's median cut on the full colours, `count` boxes.
std::vector<unsigned char> median_cut(const picture& p, std::size_t count)
{
    std::map<std::uint32_t, std::size_t> histogram;
    for (std::size_t i = 0; i < p.rgb.size() / 3; ++i)
        ++histogram[std::uint32_t(p.rgb[3 * i]) << 16 | p.rgb[3 * i + 1] << 8 | p.rgb[3 * i + 2]];
    struct weighted {
        std::array<int, 3> c;
        std::size_t n;
    };
    std::vector<weighted> colours;
    for (const auto& [key, n] : histogram) colours.push_back({{int(key >> 16), int(key >> 8 & 255), int(key & 255)}, n});
    struct box {
        std::size_t begin, end;
    };
    const auto range = [&](const box& b, int c) {
        int low = 255, high = 0;
        for (std::size_t i = b.begin; i < b.end; ++i) low = std::min(low, colours[i].c[c]), high = std::max(high, colours[i].c[c]);
        return high - low;
    };
    std::vector<box> boxes{{0, colours.size()}};
    while (boxes.size() < count) {
        std::size_t widest = boxes.size();
        int widest_range = 0, widest_channel = 0;
        for (std::size_t b = 0; b < boxes.size(); ++b)
            for (int c = 0; c < 3; ++c)
                if (boxes[b].end - boxes[b].begin > 1 && range(boxes[b], c) > widest_range)
                    widest = b, widest_range = range(boxes[b], c), widest_channel = c;
        if (widest == boxes.size()) break;
        box& b = boxes[widest];
        // Colours equal in the channel in the order of the next channels, so that the
        // cut is repeatable.
        std::sort(colours.begin() + b.begin, colours.begin() + b.end, [&](const weighted& x, const weighted& y) {
            for (int k = 0; k < 3; ++k) {
                const int c = (widest_channel + k) % 3;
                if (x.c[c] != y.c[c]) return x.c[c] < y.c[c];
            }
            return false;
        });
        std::size_t total = 0, below = 0;
        for (std::size_t i = b.begin; i < b.end; ++i) total += colours[i].n;
        std::size_t cut = b.begin;
        while (cut + 1 < b.end && 2 * (below + colours[cut].n) <= total) below += colours[cut++].n;
        cut = std::max(cut, b.begin + 1);
        boxes.push_back({cut, b.end});
        boxes[widest].end = cut;
    }
    std::vector<std::array<double, 3>> palette;
    for (const box& b : boxes) {
        double sum[3] = {0, 0, 0}, n = 0;
        for (std::size_t i = b.begin; i < b.end; ++i) {
            for (int c = 0; c < 3; ++c) sum[c] += double(colours[i].c[c]) * colours[i].n;
            n += colours[i].n;
        }
        palette.push_back({sum[0] / n, sum[1] / n, sum[2] / n});
    }
    return mapped_by_hand(p, palette);
}

std::vector<unsigned char> ours(const picture& p, std::size_t count)
{
    pelarn::palette_pixels pixels;
    pixels.rgb = p.rgb.data();
    pixels.count = p.rgb.size() / 3;
    const std::vector<palette_colour> palette = pelarn::reduced_palette(pixels, count);
    pelarn::nearest_palette_entry nearest(palette);
    std::vector<unsigned char> written(p.rgb.size());
    for (std::size_t i = 0; i < pixels.count; ++i) {
        const palette_colour& c = palette[nearest.of(&p.rgb[3 * i])];
        written[3 * i] = c.r;
        written[3 * i + 1] = c.g;
        written[3 * i + 2] = c.b;
    }
    return written;
}

std::vector<unsigned char> toolkit(const picture& p, std::size_t count)
{
    wxImage source(p.width, p.height, false);
    std::copy(p.rgb.begin(), p.rgb.end(), source.GetData());
    wxImage reduced(p.width, p.height, false);
    wxQuantize::Quantize(source, reduced, nullptr, static_cast<int>(count), nullptr, wxQUANTIZE_FILL_DESTINATION_IMAGE);
    return std::vector<unsigned char>(reduced.GetData(), reduced.GetData() + p.rgb.size());
}

enum class reducer { ours, median_cut, toolkit };

void reduce(benchmark::State& state, picture_maker make, reducer how)
{
    const picture p = make();
    if (p.rgb.empty()) {
        state.SkipWithError("no picture");
        return;
    }
    std::vector<unsigned char> written;
    for (auto _ : state) {
        written = how == reducer::ours ? ours(p, 256) : how == reducer::median_cut ? median_cut(p, 256) : toolkit(p, 256);
        benchmark::DoNotOptimize(written.data());
    }
    const errors e = errors_of(p, written);
    const char* names[3] = {"mean_r", "mean_g", "mean_b"};
    const char* most[3] = {"max_r", "max_g", "max_b"};
    for (int c = 0; c < 3; ++c) {
        state.counters[names[c]] = e.mean[c];
        state.counters[most[c]] = e.most[c];
    }
}

#define PALETTE_BENCH(maker)                                                                                          \
    BENCHMARK_CAPTURE(reduce, maker##_ours, maker, reducer::ours)->Unit(benchmark::kMillisecond);                    \
    BENCHMARK_CAPTURE(reduce, maker##_median_cut, maker, reducer::median_cut)->Unit(benchmark::kMillisecond);        \
    BENCHMARK_CAPTURE(reduce, maker##_toolkit, maker, reducer::toolkit)->Unit(benchmark::kMillisecond);

PALETTE_BENCH(near_pairs)
PALETTE_BENCH(greys_and_red)
PALETTE_BENCH(random_257)
PALETTE_BENCH(low_bits_400)
PALETTE_BENCH(grey_ramp_257)
PALETTE_BENCH(sky_400x300)
PALETTE_BENCH(ramps_400x300)
PALETTE_BENCH(render_400x300)
PALETTE_BENCH(real_render_400x300)
PALETTE_BENCH(render_2048)
PALETTE_BENCH(noise_2048)

// A file name of its own for each save, in the temporary folder.
std::string save_path()
{
    return (wxFileName::GetTempDir() + "/gif_palette_bench_" + std::to_string(getpid()) + ".gif").utf8_string();
}

void save_gif(benchmark::State& state, reducer how)
{
    pelarn::ensure_image_handlers();
    const picture p = render_2048();
    wxImage image(p.width, p.height, false);
    std::copy(p.rgb.begin(), p.rgb.end(), image.GetData());
    const std::string path = save_path();
    for (auto _ : state) {
        if (how == reducer::ours) {
            pelarn::save_picture(image, path, -1, "cannot save");
        } else {
            // The toolkit's GIF writer takes only a picture with a palette: its
            // quantizer makes both.
            wxImage reduced(p.width, p.height, false);
            wxPalette* palette = nullptr;
            wxQuantize::Quantize(image, reduced, &palette, 256, nullptr, wxQUANTIZE_FILL_DESTINATION_IMAGE);
            reduced.SetPalette(*palette);
            delete palette;
            if (!reduced.SaveFile(wxString::FromUTF8(path), wxBITMAP_TYPE_GIF)) {
                state.SkipWithError("the toolkit did not save");
                break;
            }
        }
    }
    wxRemoveFile(wxString::FromUTF8(path));
}

BENCHMARK_CAPTURE(save_gif, render_2048_ours, reducer::ours)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(save_gif, render_2048_toolkit, reducer::toolkit)->Unit(benchmark::kMillisecond);

} // namespace

// The renderer's program (registrations, the document) lives for the whole run: the
// real render's rows need it.
int main(int argc, char** argv)
{
    const pelarn::bench::example_render_program program;
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
