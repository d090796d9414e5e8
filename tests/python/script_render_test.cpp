// A script renders a document without any window and saves the picture; the
// program's own command-line render of the same document must give the same
// picture. The program runs as a child process, as a user would run it.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>

#include "app/child_process.h"
#include "app/set_up_render_scene.h"
#include "commands/command_manager.h"
#include "core/idle_task_queue.h"
#include "rendering/hdri.h"
#include "rendering/pelarn_renderer.h"
#include "python/script_test.h"
#include "support/test_helpers.h"

namespace pelarn::test {
namespace {

namespace fs = std::filesystem;

// The test programs are built into "tests/" beside the program.
std::string program_path()
{
    return (fs::read_symlink("/proc/self/exe").parent_path().parent_path() / "pelarn").string();
}

color_t<double> mean_colour(const hdri& image)
{
    color_t<double> sum(0, 0, 0);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const color_t<float> c = image.at(x, y);
            sum.r += c.r;
            sum.g += c.g;
            sum.b += c.b;
        }
    }
    const double n = static_cast<double>(image.pixel_count());
    return color_t<double>(sum.r / n, sum.g / n, sum.b / n);
}

class script_render_test : public script_application_test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(fs::exists(program_path())) << "build the program first: " << program_path();
        script_application_test::SetUp();
        folder_ = make_temp_dir("pelarn-script-render");
        // What the render command does: the scene of every model, rendered on the
        // renderer's threads.
        command_manager::instance().add("render_all", "Render all", "Rendering", [] {
            set_up_render_scene(true);
            find_renderer()->render();
        });
    }
    void TearDown() override
    {
        command_manager::instance().remove("render_all");
        script_application_test::TearDown();
        fs::remove_all(folder_);
    }

    // The shipped example, copied into a folder of its own.
    std::string copy_example(const std::string& name, const std::string& subfolder)
    {
        const fs::path target = fs::path(folder_) / subfolder;
        fs::create_directories(target);
        fs::copy_file(fs::path(PELARN_SOURCE_DIR) / "examples" / name, target / name);
        return (target / name).string();
    }

    std::string folder_;
};

TEST_F(script_render_test, a_script_render_matches_the_command_line_render)
{
    // The script gathers every pixel's indirect light afresh (no irradiance cache) at
    // 100 x 75 pixels and saves the document so; the program renders what it saved.
    // A photon whose path doubled its power at every bounce past the fourth once
    // raised the red mean of about one render in 400 by 13 %, far beyond the sampling
    // noise below; the photon pass's roulette now keeps each photon within what its
    // light gave.
    const std::string example = "box_final_gathering.pelarn";
    const std::string scripted = copy_example(example, "script");
    const std::string document = folder_ + "/command/scene.pelarn";
    fs::create_directories(folder_ + "/command");
    const std::string saved = folder_ + "/script/rendered.exr";
    const script_result r = run("import pelarn_api as P, builtins\n"
                                "d = P.get_document(); d.load('" + scripted + "')\n"
                                "r = P.get_renderer(); r.use_cache = False; r.resize_image(100, 75)\n"
                                "d.save('" + document + "')\n"
                                "builtins.render_end = r.connect_rendering_end(\n"
                                "    lambda s: s.image.save('" + saved + "'))\n"
                                "r.render_all()\n"
                                "print(r.image_width, r.image_height)\n");
    ASSERT_FALSE(r.raised) << r.err;
    EXPECT_EQ(r.out, "100 75\n");
    // The main loop's part: wait for the threads and fire the queued end event.
    find_renderer()->wait_until_idle(120000);
    ASSERT_FALSE(find_renderer()->is_busy());
    while (has_idle_tasks()) run_idle_task();
    ASSERT_FALSE(run("import builtins\nbuiltins.render_end.disconnect(); del builtins.render_end\n").raised);
    ASSERT_TRUE(fs::exists(saved)) << "the script's end handler saved the picture";

    const std::string home = folder_ + "/home";
    fs::create_directory(home);
    const child_result child = run_child({program_path(), document, "--render"},
                                         {{"HOME", home}, {"LANG", "C.UTF-8"}}, {"DISPLAY", "WAYLAND_DISPLAY"},
                                         folder_ + "/output.txt");
    ASSERT_EQ(child.exit_code, 0) << child.output;

    hdri by_script;
    by_script.load(saved);
    hdri by_program;
    by_program.load(document + ".exr");
    ASSERT_EQ(by_script.width(), by_program.width());
    ASSERT_EQ(by_script.height(), by_program.height());
    const color_t<double> a = mean_colour(by_script);
    const color_t<double> b = mean_colour(by_program);
    EXPECT_GT(a.r + a.g + a.b, 0.01) << "the render is not black";
    // Every run seeds its sampling afresh, so two renders of one document differ by
    // sampling noise. Over 32 pairs of renders of this document the ratio of their red
    // means (the noisiest channel) had a standard deviation of 1.9 % and reached 6.6 %,
    // and one full test run saw 7.1 %; 8 % is over four standard deviations.
    for (const auto& [x, y] : {std::pair{a.r, b.r}, std::pair{a.g, b.g}, std::pair{a.b, b.b}})
        EXPECT_NEAR(x, y, 0.08 * y) << "mean colours " << a.r << " " << a.g << " " << a.b << " and " << b.r << " "
                                    << b.g << " " << b.b;
}

TEST_F(script_render_test, a_rendering_end_handler_loads_the_next_document_and_renders_it)
{
    // Batch rendering: each end saves the picture, loads the next document and
    // starts its render, from inside the handler.
    const std::string first = copy_example("box_path_tracing.pelarn", "first");
    const std::string second = copy_example("box_photon_mapping.pelarn", "second");
    int ends = 0;
    const boost::signals2::scoped_connection counted =
        find_renderer()->rendering_end.connect([&ends](const event_args&) { ++ends; });
    const script_result r = run("import pelarn_api as P, builtins\n"
                                "d = P.get_document(); r = P.get_renderer()\n"
                                "queue = ['" + second + "']\n"
                                "done = []\n"
                                "def ended(s):\n"
                                "    done.append((d.filename, s.image_width))\n"
                                "    s.image.save(d.filename + '.done.exr')\n"
                                "    if queue:\n"
                                "        d.load(queue.pop(0))\n"
                                "        s.resize_image(24, 18)\n"
                                "        s.render_all()\n"
                                "d.load('" + first + "'); r.resize_image(32, 24)\n"
                                "builtins.batch = (done, r.connect_rendering_end(ended))\n"
                                "r.render_all()\n");
    ASSERT_FALSE(r.raised) << r.err;
    // The main loop's part: the ends are fired from the idle queue.
    for (int round = 0; round < 600 && (ends < 2 || find_renderer()->is_busy() || has_idle_tasks()); ++round) {
        find_renderer()->wait_until_idle(1000);
        while (has_idle_tasks()) run_idle_task();
    }
    const script_result after = run("import builtins\n"
                                    "print(builtins.batch[0])\n"
                                    "builtins.batch[1].disconnect(); del builtins.batch\n");
    EXPECT_EQ(after.out, "[('" + first + "', 32), ('" + second + "', 24)]\n") << after.err;
    EXPECT_EQ(ends, 2);
    EXPECT_TRUE(fs::exists(first + ".done.exr"));
    EXPECT_TRUE(fs::exists(second + ".done.exr"));
    EXPECT_FALSE(find_renderer()->is_busy());
}

} // namespace
} // namespace pelarn::test
