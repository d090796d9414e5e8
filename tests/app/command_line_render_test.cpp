// The command-line road, end to end: the built program runs as a child process with
// no display and a per-user folder of its own.
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "app/child_process.h"
#include "app/command_line_render.h"
#include "app/example_scenes.h"
#include "core/document.h"
#include "rendering/exr_file.h"
#include "rendering/hdri.h"
#include "support/picture_headers.h"
#include "support/test_helpers.h"
#include "util/atomic_file_writer.h"

namespace pelarn {
namespace {

namespace fs = std::filesystem;

// The test programs are built into "tests/" beside the program.
std::string program_path()
{
    return (fs::read_symlink("/proc/self/exe").parent_path().parent_path() / "pelarn").string();
}

float mean_brightness(const hdri& image)
{
    double sum = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const color_t<float> c = image.at(x, y);
            sum += c.r + c.g + c.b;
        }
    }
    return static_cast<float>(sum / (3.0 * image.width() * image.height()));
}

class command_line_render_test : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(fs::exists(program_path())) << "build the program first: " << program_path();
        folder_ = test::make_temp_dir("pelarn-render-test");
        home_ = folder_ + "/home";
        fs::create_directory(home_);
    }
    void TearDown() override { fs::remove_all(folder_); }

    test::child_result run(std::vector<std::string> arguments)
    {
        arguments.insert(arguments.begin(), program_path());
        return test::run_child(arguments, {{"HOME", home_}, {"LANG", "C.UTF-8"}}, {"DISPLAY", "WAYLAND_DISPLAY"},
                               folder_ + "/output.txt");
    }

    // The shipped example, copied so that the render writes here.
    std::string copy_example(const std::string& name)
    {
        const fs::path shipped = fs::path(PELARN_SOURCE_DIR) / "examples" / name;
        const std::string copy = folder_ + "/" + name;
        fs::copy_file(shipped, copy);
        return copy;
    }

    // The shipped example under `name`, changed to render in a moment: one camera
    // ray a pixel, no global illumination, and (unless `with_picture` is false) a
    // small picture beside it, whose size the render takes.
    std::string quick_example(const std::string& name, bool with_picture = true)
    {
        const std::string document = folder_ + "/" + name;
        std::string text = test::read_file(std::string(PELARN_SOURCE_DIR) + "/examples/box_path_tracing.pelarn");
        set_properties(text, {{"anti_alias", "1"}, {"use_gi", "0"}});
        std::ofstream(document) << text;
        if (with_picture) fs::copy_file(small_picture(), document + ".exr");
        return document;
    }

    // The shipped example changed to take far more time than a test waits for, in
    // blocks that each take long: 256 camera rays a pixel and 4096 indirect samples.
    // Beside it, the picture of an earlier render, which an interrupted one leaves as
    // it is.
    std::string slow_example()
    {
        const std::string document = copy_example("box_path_tracing.pelarn");
        std::string text = test::read_file(document);
        set_properties(text, {{"anti_alias", "16"}, {"sampling_count", "4096"}});
        std::ofstream(document) << text;
        exr_file::write(document + ".exr", hdri(40, 30, color_t<float>(0.25f, 0.5f, 0.75f)));
        return document;
    }

    // A 32 x 24 picture in the test's folder.
    std::string small_picture()
    {
        const std::string picture = folder_ + "/small.exr";
        if (!fs::exists(picture)) exr_file::write(picture, hdri(32, 24, color_t<float>(0.25f, 0.5f, 0.75f)));
        return picture;
    }

    // Sets the first property of each name in a document's text.
    static void set_properties(std::string& text, const std::vector<std::pair<std::string, std::string>>& values)
    {
        for (const auto& [name, value] : values) {
            const std::string tag = "<property name=\"" + name + "\">";
            const std::size_t start = text.find(tag);
            ASSERT_NE(start, std::string::npos) << name;
            const std::size_t end = text.find("</property>", start);
            text.replace(start + tag.size(), end - start - tag.size(), value);
        }
    }

    std::string folder_;
    std::string home_;
};

// What stands in the picture's place when the render writes it.
struct picture_place_case {
    const char* label;
    const char* link_to;  // another picture, or the document itself
    bool hard;            // a hard link instead of a symbolic one
};

TEST_F(command_line_render_test, the_picture_takes_the_place_of_a_link_and_never_of_the_document_or_another_file)
{
    const std::vector<picture_place_case> cases = {
        {"a link to another picture", "small.exr", false},
        {"a link to the document", "scene.pelarn", false},
        {"a hard link to the document", "scene.pelarn", true},
    };
    const std::string document = quick_example("scene.pelarn");
    const std::string document_bytes = test::read_file(document);
    const std::string other_bytes = test::read_file(small_picture());
    const std::string picture = document + ".exr";
    for (const picture_place_case& c : cases) {
        SCOPED_TRACE(c.label);
        fs::remove(picture);
        if (c.hard)
            fs::create_hard_link(folder_ + "/" + c.link_to, picture);
        else
            fs::create_symlink(c.link_to, picture);
        const test::child_result result = run({document, "--render"});
        EXPECT_EQ(test::read_file(document), document_bytes);
        EXPECT_EQ(test::read_file(small_picture()), other_bytes);
        if (c.hard) {
            // Replacing that name would leave the picture where the document is read.
            EXPECT_EQ(result.exit_code, render_failed) << result.output;
            EXPECT_NE(result.output.find("error: cannot write file \"" + picture + "\""), std::string::npos)
                << result.output;
            EXPECT_EQ(result.output.find("rendering "), std::string::npos) << result.output;
            continue;
        }
        EXPECT_EQ(result.exit_code, render_succeeded) << result.output;
        EXPECT_FALSE(fs::is_symlink(picture));
        hdri image;
        image.load(picture);
        EXPECT_GT(mean_brightness(image), 0.01f);
    }
}

TEST_F(command_line_render_test, a_document_whose_name_is_near_the_length_limit_is_rendered_beside_it)
{
    std::string japanese;
    for (int i = 0; i < 80; ++i) japanese += "\xe3\x81\x82";
    // 250 bytes, and 80 characters of three bytes each; their pictures' names are
    // 254 and 251 bytes long.
    for (const std::string& name : {std::string(243, 'a') + ".pelarn", japanese + ".pelarn"}) {
        SCOPED_TRACE(name.size());
        const std::string document = quick_example(name);
        const test::child_result result = run({document, "--render"});
        EXPECT_EQ(result.exit_code, render_succeeded) << result.output;
        EXPECT_NE(result.output.find("wrote " + document + ".exr"), std::string::npos) << result.output;
        EXPECT_TRUE(fs::is_regular_file(document + ".exr"));
    }
    for (const auto& entry : fs::directory_iterator(folder_))
        EXPECT_EQ(entry.path().filename().string().find(".tmp-"), std::string::npos) << entry.path();
}

// A document name of 252 bytes or more leaves no room for ".exr" within the folder's
// limit of 255: the render is refused before it starts, not after its time is spent.
TEST_F(command_line_render_test, a_document_whose_picture_name_would_pass_the_limit_is_refused_before_rendering)
{
    for (const std::size_t bytes : {252, 254, 255}) {
        SCOPED_TRACE(bytes);
        const std::string document = quick_example(std::string(bytes - 7, 'b') + ".pelarn", false);
        const std::string document_bytes = test::read_file(document);
        const test::child_result result = run({document, "--render"});
        EXPECT_EQ(result.exit_code, render_failed) << result.output;
        EXPECT_NE(result.output.find("error: cannot write file \"" + document + ".exr\": its name is " +
                                     std::to_string(bytes + 4) + " bytes long"),
                  std::string::npos)
            << result.output;
        EXPECT_EQ(result.output.find("rendering "), std::string::npos) << result.output;
        EXPECT_EQ(test::read_file(document), document_bytes);
    }
    for (const auto& entry : fs::directory_iterator(folder_))
        EXPECT_EQ(entry.path().filename().string().find(".tmp-"), std::string::npos) << entry.path();
}

TEST_F(command_line_render_test, renders_the_document_beside_it_without_a_display)
{
    // Shipped without a picture beside it: the render has a new document's size.
    const std::string document = copy_example("box_path_tracing.pelarn");
    ASSERT_FALSE(fs::exists(document + ".exr"));

    const std::string document_bytes = test::read_file(document);
    const test::child_result result = run({document, "--render"});

    EXPECT_EQ(result.exit_code, render_succeeded) << result.output;
    EXPECT_NE(result.output.find("rendering " + std::to_string(test::example_image_width) + " x " +
                                 std::to_string(test::example_image_height)),
              std::string::npos)
        << result.output;
    EXPECT_NE(result.output.find("wrote " + document + ".exr"), std::string::npos) << result.output;
    EXPECT_EQ(result.output.find("error"), std::string::npos) << result.output;

    hdri image;
    image.load(document + ".exr");
    EXPECT_EQ(image.width(), test::example_image_width);
    EXPECT_EQ(image.height(), test::example_image_height);
    EXPECT_GT(mean_brightness(image), 0.01f);
    // Only the picture is written: the document stays as it was.
    EXPECT_EQ(test::read_file(document), document_bytes);
    // A batch render leaves the user's settings alone.
    EXPECT_FALSE(fs::exists(home_ + "/.pelarn/config.xml"));
}

// Under a file size limit (a quota, or one the session that started the program set)
// the picture's write fails as on a full disk: the program says why and ends by
// itself, not by the limit's signal; the old picture stays and no temporary file is
// left beside it.
TEST_F(command_line_render_test, a_file_size_limit_fails_the_picture_as_a_full_disk_does)
{
    const std::string document = quick_example("limited.pelarn");
    const std::string old_picture = test::read_file(document + ".exr");
    // Room for the messages but not for a rendered picture, whose noise keeps it from
    // compressing as the plain old picture does.
    constexpr rlim_t limit = 2048;
    ASSERT_LT(old_picture.size(), limit);

    const test::child_result result =
        test::run_child({program_path(), document, "--render"}, {{"HOME", home_}, {"LANG", "C.UTF-8"}},
                        {"DISPLAY", "WAYLAND_DISPLAY"}, folder_ + "/output.txt", 120000, limit);

    EXPECT_EQ(result.exit_code, render_failed) << result.output;
    EXPECT_NE(result.output.find("error: cannot write file \"" + document + ".exr\": File too large"),
              std::string::npos)
        << result.output;
    EXPECT_EQ(test::read_file(document + ".exr"), old_picture);
    for (const fs::directory_entry& entry : fs::directory_iterator(folder_))
        EXPECT_EQ(entry.path().filename().string().find(".tmp-"), std::string::npos) << entry.path();
}

// The document's only texture is a picture that crashes the toolkit's decoder (an
// IFF of 24 planes without the colour map that decoder reads anyway): the decoder
// process ends with it, the texture is left out with a warning, and the render goes
// on and writes its picture.
TEST_F(command_line_render_test, a_texture_that_crashes_the_picture_decoder_is_left_out_and_the_render_goes_on)
{
    const std::string document = quick_example("textured.pelarn");
    std::ofstream(folder_ + "/crash.iff", std::ios::binary) << test::ilbm_file(8, 4, 24, "");
    std::string text = test::read_file(document);
    const std::string list = "<static-object name=\"texture_source_list\">\n    <reflist name=\"items\"/>";
    ASSERT_NE(text.find(list), std::string::npos);
    text.replace(text.find(list), list.size(),
                 "<static-object name=\"texture_source_list\">\n    <reflist name=\"items\"><refitem>id90</refitem></reflist>");
    const std::string first_object = "  <object classname=\"normal_material\"";
    text.insert(text.find(first_object),
                "  <object classname=\"texture_image\" id=\"id90\">\n    <property name=\"filename\">crash.iff</property>\n"
                "    <property name=\"name\">crash</property>\n    <property name=\"select\">0</property>\n  </object>\n");
    std::ofstream(document) << text;
    const test::child_result result = run({document, "--render"});
    EXPECT_EQ(result.exit_code, render_succeeded) << result.output;
    EXPECT_NE(result.output.find("warning: the texture image is left out: failed to open the texture image '" +
                                 folder_ + "/crash.iff': the picture decoder ended with signal 11 (Segmentation fault) "
                                 "reading it"),
              std::string::npos)
        << result.output;
    EXPECT_NE(result.output.find("wrote " + document + ".exr"), std::string::npos) << result.output;
    hdri image;
    image.load(document + ".exr");
    EXPECT_GT(mean_brightness(image), 0.01f);
}

// Looks at `happened` until it holds, for at most `timeout_ms`. The look is a fine one:
// some of the moments waited for (the program between two steps of its start) last a
// few milliseconds.
bool wait_until(const std::function<bool()>& happened, int timeout_ms)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    while (!happened()) {
        if (std::chrono::steady_clock::now() >= end) return false;
        ::usleep(100);
    }
    return true;
}

// Waits up to `timeout_ms` for the child's output file to hold `text`.
bool wait_for_output(const std::string& file, const std::string& text, int timeout_ms)
{
    return wait_until([&] { return test::read_file(file).find(text) != std::string::npos; }, timeout_ms);
}

// Whether a signal sent to process `pid` as a whole still waits to be taken by one of
// its threads.
bool signal_waiting(pid_t pid, int signal_number)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);) {
        if (line.compare(0, 7, "ShdPnd:") != 0) continue;
        const unsigned long long waiting = std::stoull(line.substr(7), nullptr, 16);
        return (waiting >> (signal_number - 1) & 1) != 0;
    }
    return false;
}

// The names in a folder, sorted.
std::vector<std::string> folder_names(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// A signal that reaches the program while it starts, while it reads the document, or
// twice while it renders. Each run keeps the picture of an earlier render beside the
// document, which must come out as it was, with nothing else written beside it.
class command_line_signal_test : public command_line_render_test {
protected:
    // `ignored`: the termination signals the run is started with ignored. `traced`:
    // for test::hold_at_first_process.
    pid_t start(const std::string& document, const std::vector<int>& ignored = {}, bool traced = false)
    {
        output_ = folder_ + "/signalled.txt";
        // What an earlier run said must not answer the waits of this one.
        fs::remove(output_);
        old_picture_ = test::read_file(document + ".exr");
        EXPECT_FALSE(old_picture_.empty());
        names_ = folder_names(folder_);
        names_.push_back("signalled.txt");
        std::sort(names_.begin(), names_.end());
        return test::start_child({program_path(), document, "--render"}, {{"HOME", home_}, {"LANG", "C.UTF-8"}},
                                 {"DISPLAY", "WAYLAND_DISPLAY"}, output_, RLIM_INFINITY, ignored, traced);
    }

    // The run ended by itself with the code of an interrupted render and said so last;
    // what it said.
    std::string expect_interrupted(pid_t child)
    {
        int ended_by = 0;
        EXPECT_EQ(test::wait_child(child, 60000, &ended_by), render_interrupted)
            << "ended by signal " << ended_by << "\n" << test::read_file(output_);
        const std::string said = test::read_file(output_);
        const std::string last = "interrupted\n";
        EXPECT_TRUE(said.size() >= last.size() && said.compare(said.size() - last.size(), last.size(), last) == 0)
            << said;
        return said;
    }

    // The earlier picture as it was, and nothing new beside it but the output.
    void expect_folder_as_before(const std::string& document)
    {
        EXPECT_EQ(test::read_file(document + ".exr"), old_picture_);
        EXPECT_EQ(folder_names(folder_), names_);
    }

    std::string output_;
    std::string old_picture_;
    std::vector<std::string> names_;
};

// The signals are caught before anything else starts: one that comes while the
// program starts ends the run with the render's own code, and before the document is
// read. The signal comes while the program is held inside the call that starts its
// picture decoders' template, its first process, before the toolkit starts and the
// render's own road begins: no run can have gone further when it comes.
TEST_F(command_line_signal_test, a_signal_while_the_program_starts_ends_the_run_before_the_document_is_read)
{
    const std::string document = quick_example("scene.pelarn");
    const pid_t child = start(document, {}, true);
    ASSERT_TRUE(test::hold_at_first_process(child, [child] { ::kill(child, SIGINT); })) << test::read_file(output_);
    const std::string said = expect_interrupted(child);
    EXPECT_EQ(said.find("opening"), std::string::npos) << said;
    expect_folder_as_before(document);
}

// A document that takes a while to read: a grid of 400 x 400 vertices in an exchange
// file. A signal while it is read ends the run once it is read, before the render.
TEST_F(command_line_signal_test, a_signal_while_the_document_is_read_ends_the_run_before_the_render)
{
    const std::string document = folder_ + "/grid.obj";
    {
        constexpr int side = 400;
        std::ofstream obj(document);
        for (int y = 0; y < side; ++y)
            for (int x = 0; x < side; ++x) obj << "v " << x << ' ' << y << " 0\n";
        for (int y = 0; y + 1 < side; ++y)
            for (int x = 0; x + 1 < side; ++x) {
                const int a = y * side + x + 1;
                obj << "f " << a << ' ' << a + 1 << ' ' << a + side + 1 << ' ' << a + side << '\n';
            }
    }
    fs::copy_file(small_picture(), document + ".exr");
    const pid_t child = start(document);
    ASSERT_TRUE(wait_for_output(output_, "opening", 60000)) << test::read_file(output_);
    ::kill(child, SIGTERM);
    const std::string said = expect_interrupted(child);
    EXPECT_EQ(said.find("rendering"), std::string::npos) << said;
    expect_folder_as_before(document);
}

// The first Ctrl-C asks the render to stop; a second signal of any of the kinds,
// once the first has been taken, ends the process at once, by the one of the two its
// handler sees second, without writing anything. A thread that has taken the first
// may run its handler after another thread has run the second's: the process then
// ends by the first.
TEST_F(command_line_signal_test, a_second_signal_while_the_render_stops_ends_the_process_at_once)
{
    const std::string document = slow_example();
    for (const int second : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(strsignal(second));
        const pid_t child = start(document);
        ASSERT_TRUE(wait_for_output(output_, "rendering:", 60000)) << test::read_file(output_);
        ::kill(child, SIGINT);
        ASSERT_TRUE(wait_until([child] { return !signal_waiting(child, SIGINT); }, 30000));
        ::kill(child, second);
        int ended_by = 0;
        EXPECT_EQ(test::wait_child(child, 30000, &ended_by), -1) << test::read_file(output_);
        EXPECT_TRUE(ended_by == second || ended_by == SIGINT) << ended_by << "\n" << test::read_file(output_);
        EXPECT_EQ(test::read_file(output_).find("wrote"), std::string::npos) << test::read_file(output_);
        expect_folder_as_before(document);
    }
}

// Termination signals a render is started with ignored, and the ones sent to it.
struct ignored_signal_case {
    const char* label;
    std::vector<int> ignored;
    std::vector<int> sent;
    bool interrupted;
};

// A signal whoever started the render ignored stays ignored: `nohup` keeps a render
// going after its user logs out, and Ctrl-C at the terminal leaves a script's
// background job alone. The render is stopped (SIGSTOP) once it has begun, the
// signals are sent, and it is let go: it renders to its end and writes its picture,
// unless a signal it does not ignore comes too. A look that comes too late (the
// render done) is tried again.
TEST_F(command_line_signal_test, a_signal_the_render_was_started_ignoring_leaves_it_running)
{
    const ignored_signal_case cases[] = {
        {"both ignored", {SIGHUP, SIGINT}, {SIGHUP, SIGINT}, false},
        {"SIGTERM caught", {SIGHUP, SIGINT}, {SIGHUP, SIGINT, SIGTERM}, true},
        {"SIGHUP caught", {SIGINT}, {SIGINT, SIGHUP}, true},
    };
    // The shipped example at the small picture's size: a render of some tenths of a
    // second.
    const std::string document = copy_example("box_path_tracing.pelarn");
    for (const ignored_signal_case& c : cases) {
        SCOPED_TRACE(c.label);
        bool caught_rendering = false;
        for (int attempt = 0; attempt < 8 && !caught_rendering; ++attempt) {
            fs::copy_file(small_picture(), document + ".exr", fs::copy_options::overwrite_existing);
            const pid_t child = start(document, c.ignored);
            ASSERT_TRUE(wait_for_output(output_, "rendering ", 60000)) << test::read_file(output_);
            ::kill(child, SIGSTOP);
            int status = 0;
            ASSERT_EQ(::waitpid(child, &status, WUNTRACED), child);
            ASSERT_TRUE(WIFSTOPPED(status)) << status;
            caught_rendering = test::read_file(output_).find("rendered in") == std::string::npos;
            if (caught_rendering)
                for (const int signal_number : c.sent) ::kill(child, signal_number);
            ::kill(child, SIGCONT);
            if (caught_rendering && c.interrupted) {
                expect_interrupted(child);
                expect_folder_as_before(document);
                continue;
            }
            int ended_by = 0;
            EXPECT_EQ(test::wait_child(child, 120000, &ended_by), render_succeeded)
                << "ended by signal " << ended_by << "\n" << test::read_file(output_);
            EXPECT_NE(test::read_file(output_).find("wrote " + document + ".exr"), std::string::npos)
                << test::read_file(output_);
            EXPECT_TRUE(test::read_file(document + ".exr") != old_picture_) << "the earlier picture is still there";
            hdri image;
            image.load(document + ".exr");
            EXPECT_EQ(image.width(), 32);
            EXPECT_EQ(image.height(), 24);
            EXPECT_EQ(folder_names(folder_), names_);
        }
        EXPECT_TRUE(caught_rendering) << "the render was done before each look";
    }
}

// Whether the folder holds a temporary file of the picture writer.
bool holds_temporary_file(const std::string& folder)
{
    for (const std::string& name : folder_names(folder))
        if (name.find(".exr.tmp-") != std::string::npos) return true;
    return false;
}

// A render stopped (SIGSTOP) while it writes its picture, with the picture's
// temporary file beside the document, is given two signals of different kinds and
// let go: the process ends at once by one of them, and nothing is left beside the
// document but the earlier picture, whose size the render takes: large enough for
// its writing to take long next to the test's look at the folder. A look that comes
// too late (the picture written) shows in the stopped process's folder, and the run
// is tried again.
TEST_F(command_line_signal_test, two_signals_while_the_picture_is_written_leave_only_the_earlier_picture)
{
    const std::string document = quick_example("scene.pelarn", false);
    const hdri earlier(640, 480, color_t<float>(0.25f, 0.5f, 0.75f));
    bool caught_writing = false;
    for (int attempt = 0; attempt < 8 && !caught_writing; ++attempt) {
        exr_file::write(document + ".exr", earlier);
        const pid_t child = start(document);
        // The render is done: the next file to come is the picture's.
        ASSERT_TRUE(wait_for_output(output_, "rendered in", 120000)) << test::read_file(output_);
        ASSERT_TRUE(wait_until([this] { return holds_temporary_file(folder_); }, 60000)) << test::read_file(output_);
        ::kill(child, SIGSTOP);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, WUNTRACED), child);
        ASSERT_TRUE(WIFSTOPPED(status)) << status;
        caught_writing = holds_temporary_file(folder_);
        if (caught_writing) {
            ::kill(child, SIGINT);
            ::kill(child, SIGTERM);
        }
        ::kill(child, SIGCONT);
        int ended_by = 0;
        const int code = test::wait_child(child, 60000, &ended_by);
        if (!caught_writing) {
            EXPECT_EQ(code, render_succeeded) << test::read_file(output_);
            continue;
        }
        EXPECT_EQ(code, -1) << test::read_file(output_);
        EXPECT_TRUE(ended_by == SIGINT || ended_by == SIGTERM) << ended_by << "\n" << test::read_file(output_);
        EXPECT_EQ(test::read_file(output_).find("wrote"), std::string::npos) << test::read_file(output_);
        expect_folder_as_before(document);
    }
    EXPECT_TRUE(caught_writing) << "the picture was written before each look at the folder";
}

// The render's signal handling while a picture is written, in a child of this test:
// the first signal is noted and the writing goes on; a second, of the same kind or
// another, ends the process at once by that signal, and the picture's temporary file
// goes with it.
TEST_F(command_line_render_test, a_second_signal_while_a_picture_is_written_leaves_no_temporary_file)
{
    const std::string picture = folder_ + "/scene.pelarn.exr";
    const std::pair<int, int> signal_pairs[] = {{SIGINT, SIGTERM}, {SIGTERM, SIGINT}, {SIGINT, SIGHUP},
                                                {SIGHUP, SIGTERM}, {SIGTERM, SIGHUP}, {SIGINT, SIGINT}};
    for (const auto& [first, second] : signal_pairs) {
        SCOPED_TRACE(std::string(strsignal(first)) + " then " + strsignal(second));
        std::ofstream(picture) << "earlier picture";
        EXPECT_EXIT(
            {
                test::set_termination_actions();
                catch_render_interrupts();
                atomic_file_writer writer(picture);
                writer.write("new", 3);
                ::raise(first);
                writer.write(" picture", 8);
                ::raise(second);
                std::_Exit(4);  // the second signal ends the process before this
            },
            ::testing::KilledBySignal(second), "");
        EXPECT_EQ(test::read_file(picture), "earlier picture");
        EXPECT_EQ(folder_names(folder_), (std::vector<std::string>{"home", "scene.pelarn.exr"}));
    }
}

class command_line_interrupt_test : public command_line_render_test, public ::testing::WithParamInterface<int> {};

TEST_P(command_line_interrupt_test, stops_the_workers_keeps_the_previous_image_and_exits_with_130)
{
    const std::string document = slow_example();
    const std::string previous_image = test::read_file(document + ".exr");
    ASSERT_FALSE(previous_image.empty());

    const std::string output = folder_ + "/interrupted.txt";
    const pid_t child = test::start_child({program_path(), document, "--render"}, {{"HOME", home_}, {"LANG", "C.UTF-8"}},
                                          {"DISPLAY", "WAYLAND_DISPLAY"}, output);
    ASSERT_TRUE(wait_for_output(output, "rendering:", 60000)) << test::read_file(output);
    ::kill(child, GetParam());
    EXPECT_EQ(test::wait_child(child, 30000), render_interrupted) << test::read_file(output);
    const std::string said = test::read_file(output);
    EXPECT_NE(said.find("\ninterrupted\n"), std::string::npos) << said;
    EXPECT_EQ(said.find("wrote"), std::string::npos) << said;
    EXPECT_EQ(test::read_file(document + ".exr"), previous_image);
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder_)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"box_path_tracing.pelarn", "box_path_tracing.pelarn.exr", "home",
                                               "interrupted.txt"}));
}

INSTANTIATE_TEST_SUITE_P(signals, command_line_interrupt_test, ::testing::Values(SIGINT, SIGTERM, SIGHUP),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return std::string(info.param == SIGINT    ? "ctrl_c"
                                                : info.param == SIGTERM ? "sigterm"
                                                                        : "sighup");
                         });

struct failure_case {
    const char* name;
    std::vector<std::string> arguments;  // "DOC" stands for the prepared document
    const char* message;
};

void PrintTo(const failure_case& c, std::ostream* out)
{
    *out << c.name;
}

class command_line_failure_test : public command_line_render_test,
                                  public ::testing::WithParamInterface<failure_case> {};

TEST_P(command_line_failure_test, says_why_on_standard_error_and_exits_with_failure)
{
    // A valid document without anything to render, a broken one, and one that is
    // not there; the arguments name one of them.
    document::instance().init();
    document::instance().save(folder_ + "/empty.pelarn");
    std::ofstream(folder_ + "/broken.pelarn") << "<pelarn-document>this is not a document";

    std::vector<std::string> arguments;
    for (const std::string& a : GetParam().arguments) arguments.push_back(a.front() == '-' ? a : folder_ + "/" + a);
    const test::child_result result = run(arguments);

    EXPECT_EQ(result.exit_code, render_failed) << result.output;
    const std::size_t error = result.output.find("error: ");
    ASSERT_NE(error, std::string::npos) << result.output;
    EXPECT_TRUE(error == 0 || result.output[error - 1] == '\n') << result.output;
    EXPECT_NE(result.output.find(GetParam().message, error), std::string::npos) << result.output;
    EXPECT_EQ(result.output.find("wrote"), std::string::npos) << result.output;
}

INSTANTIATE_TEST_SUITE_P(
    command_lines, command_line_failure_test,
    ::testing::Values(
        failure_case{"missing_document", {"missing.pelarn", "--render"}, ""},
        failure_case{"broken_document", {"broken.pelarn", "--render"}, ""},
        failure_case{"nothing_to_render", {"empty.pelarn", "--render"}, "nothing to render"},
        failure_case{"render_first", {"--render", "empty.pelarn"}, "name the document first"},
        failure_case{"no_document", {"--render"}, "name the document first"}),
    [](const ::testing::TestParamInfo<failure_case>& info) { return std::string(info.param.name); });

// Things a folder can hold in place of a file. None may block the program or cost a
// render whose picture cannot be written.
struct special_file_case {
    const char* name;
    const char* document;    // copied example, or a name made below
    const char* make;        // what is made: "fifo:<name>" or "folder:<name>"
    const char* message;
};

void PrintTo(const special_file_case& c, std::ostream* out)
{
    *out << c.name;
}

class command_line_special_file_test : public command_line_render_test,
                                       public ::testing::WithParamInterface<special_file_case> {};

TEST_P(command_line_special_file_test, fails_at_once_with_one_clear_line_and_renders_nothing)
{
    copy_example("box_path_tracing.pelarn");
    const std::string made = GetParam().make;
    const std::string kind = made.substr(0, made.find(':'));
    const std::string target = folder_ + "/" + made.substr(made.find(':') + 1);
    if (kind == "fifo")
        ASSERT_EQ(::mkfifo(target.c_str(), 0600), 0);
    else
        fs::create_directory(target);

    const test::child_result result = test::run_child({program_path(), folder_ + "/" + GetParam().document, "--render"},
                                                      {{"HOME", home_}, {"LANG", "C.UTF-8"}},
                                                      {"DISPLAY", "WAYLAND_DISPLAY"}, folder_ + "/output.txt", 30000);
    EXPECT_EQ(result.exit_code, render_failed) << result.output;
    EXPECT_NE(result.output.find("error: "), std::string::npos) << result.output;
    EXPECT_NE(result.output.find(GetParam().message), std::string::npos) << result.output;
    EXPECT_NE(result.output.find(target), std::string::npos) << result.output;
    EXPECT_EQ(result.output.find("rendering "), std::string::npos) << result.output;
    // What was there is there still.
    EXPECT_TRUE(kind == "fifo" ? fs::is_fifo(target) : fs::is_directory(target));
}

INSTANTIATE_TEST_SUITE_P(
    special_files, command_line_special_file_test,
    ::testing::Values(
        special_file_case{"pipe_for_the_picture", "box_path_tracing.pelarn", "fifo:box_path_tracing.pelarn.exr",
                          "not a regular file"},
        special_file_case{"folder_for_the_picture", "box_path_tracing.pelarn", "folder:box_path_tracing.pelarn.exr",
                          "not a regular file"},
        special_file_case{"pipe_as_exchange_file", "pipe.obj", "fifo:pipe.obj", "not a regular file"},
        special_file_case{"pipe_as_document", "pipe.pelarn", "fifo:pipe.pelarn", "not a regular file"}),
    [](const ::testing::TestParamInfo<special_file_case>& info) { return std::string(info.param.name); });

} // namespace
} // namespace pelarn
