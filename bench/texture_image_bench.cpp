// Image texture lookups as the rendering threads make them: colours and gradients
// by uv, several threads reading one texture at once. The picture is a 1024 x 1024
// one built in memory and written to a temporary file, so no fixture is needed.
#include <cstdint>
#include <string>

#include <benchmark/benchmark.h>
#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/image.h>
#include <wx/init.h>

#include "materials/image_handlers.h"
#include "materials/texture_image.h"

namespace {

constexpr int picture_side = 1024;
// Steps that are no multiple of a pixel, so lookups land between pixels and wrap.
constexpr float u_step = 0.000713f;
constexpr float v_step = 0.000391f;

pelarn::texture_image& shared_texture()
{
    static wxInitializer wx_base;
    static pelarn::texture_image* texture = [] {
        pelarn::ensure_image_handlers();
        wxImage picture(picture_side, picture_side);
        unsigned char* p = picture.GetData();
        for (int i = 0; i < picture_side * picture_side * 3; ++i) p[i] = static_cast<unsigned char>(i * 37);
        const wxString path = wxFileName::CreateTempFileName("pelarn_bench");
        picture.SaveFile(path, wxBITMAP_TYPE_PNG);
        auto* t = new pelarn::texture_image(std::string(path.utf8_str()));
        wxRemoveFile(path);
        return t;
    }();
    return *texture;
}

void color_at_uv(benchmark::State& state)
{
    const pelarn::texture_image& t = shared_texture();
    pelarn::uv coord(0.25f * state.thread_index(), 0.5f);
    for (auto _ : state) {
        benchmark::DoNotOptimize(t.color_at_uv(coord));
        coord.u += u_step;
        coord.v += v_step;
    }
    state.counters["lookups/s per thread"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kAvgThreadsRate);
}
BENCHMARK(color_at_uv)->ThreadRange(1, 8);

void differential_at_uv(benchmark::State& state)
{
    const pelarn::texture_image& t = shared_texture();
    pelarn::uv coord(0.25f * state.thread_index(), 0.5f);
    pelarn::color_t<float> du;
    pelarn::color_t<float> dv;
    for (auto _ : state) {
        t.differential_at_uv(coord, du, dv);
        benchmark::DoNotOptimize(du);
        benchmark::DoNotOptimize(dv);
        coord.u += u_step;
        coord.v += v_step;
    }
    state.counters["lookups/s per thread"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kAvgThreadsRate);
}
BENCHMARK(differential_at_uv)->ThreadRange(1, 8);

} // namespace
