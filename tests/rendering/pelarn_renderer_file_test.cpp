// The renderer and its effects saved in a native document and opened again,
// together with the picture written beside the document.
#include <gtest/gtest.h>
#include <wx/log.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <vector>

#include <OpenEXR/ImfHeader.h>
#include <OpenEXR/ImfRgbaFile.h>

#include "core/document.h"
#include "core/history.h"
#include "core/static_object_registry.h"
#include "io/pelarn_file_handler.h"
#include "materials/normal_material.h"
#include "rendering/effects/circle_dof_matrix_creator.h"
#include "rendering/effects/dof_effect.h"
#include "rendering/effects/effect_test_support.h"
#include "rendering/effects/fog_effect.h"
#include "rendering/effects/outline_effect.h"
#include "rendering/pelarn_renderer.h"
#include "support/test_helpers.h"
#include "util/atomic_file_writer.h"
#include "util/warnings.h"

namespace pelarn::test {
namespace {

namespace fs = std::filesystem;

// Colours a half-float file keeps exactly.
const color_t<float> sky(0.25f, 0.5f, 0.75f);
const color_t<float> sun(1.0f, 0.875f, 0.5f);

bool schema_accepts(const std::string& path)
{
    const std::string command = "xmllint --noout --schema " + std::string(PELARN_SOURCE_RESOURCE_DIR) +
                                "pelarn.xsd '" + path + "' >/dev/null 2>&1";
    return std::system(command.c_str()) == 0;
}

// The application's set-up: the renderer registered with its three effects, the
// native file handler with the document.
class renderer_file_test : public ::testing::Test {
protected:
    void SetUp() override
    {
        renderer = register_renderer();
        outline = new outline_effect;
        dof = new dof_effect;
        dof->add_creator(new circle_dof_matrix_creator);
        fog = new fog_effect;
        renderer->add_effect(outline);
        renderer->add_effect(dof);
        renderer->add_effect(fog);
        handler_ = new pelarn_file_handler;
        doc().add_file_handler(handler_);
        new_document();
        dir_ = make_temp_dir("pelarn_renderer_file_");
    }

    void TearDown() override
    {
        new_document();
        doc().remove_file_handler(handler_);
        delete handler_;
        static_object_registry::instance().remove_static_object(renderer);
        delete renderer;
        fs::remove_all(dir_);
    }

    static document& doc() { return document::instance(); }

    static void new_document()
    {
        doc().init();
        history::instance().clear();
    }

    std::string path(const std::string& name) const { return dir_ + "/" + name; }

    // Every setting, the picture, the curves and every effect away from its default.
    void change_everything()
    {
        renderer->set_show_back(false);
        renderer->set_show_shadow(false);
        renderer->set_show_shadow_color(true);
        renderer->set_use_default_light(false);
        renderer->set_exclude_invisible_models(false);
        renderer->set_use_gi(true);
        renderer->set_gi_algorithm(gi_photon_map);
        renderer->set_use_cache(false);
        renderer->set_use_caustic_photons(false);
        renderer->set_toon_shading(true);
        renderer->set_anti_alias(3);
        renderer->set_max_trace(7);
        renderer->set_thread_count(5);
        renderer->set_sampling_count(64);
        renderer->set_cache_error(0.125f);
        renderer->resize_image(8, 6);
        renderer->image().fill(sky);
        renderer->image().at(7, 5) = sun;
        renderer->tone_curve().add_cp(0.25f, 0.5f, true);
        renderer->toon_gradation().set_steps(4);
        renderer->back().set_above_color(sun);
        renderer->back().set_intensity(2.0f);
        renderer->photon_map().set_max_photon_count(1234);
        renderer->move_effect(2, 0);
        outline->set_use_outline(true);
        outline->set_line_color(sun);
        dof->set_use_dof(true);
        dof->set_intensity(3.5f);
        dof->set_angle(0.5f);
        fog->set_use_fog(true);
        fog->set_depth_start(12.0f);
        fog->set_fog_color(sky);
    }

    void expect_everything_changed()
    {
        EXPECT_FALSE(renderer->show_back());
        EXPECT_FALSE(renderer->show_shadow());
        EXPECT_TRUE(renderer->show_shadow_color());
        EXPECT_FALSE(renderer->use_default_light());
        EXPECT_FALSE(renderer->exclude_invisible_models());
        EXPECT_TRUE(renderer->use_gi());
        EXPECT_EQ(renderer->gi_algorithm(), gi_photon_map);
        EXPECT_FALSE(renderer->use_cache());
        EXPECT_FALSE(renderer->use_caustic_photons());
        EXPECT_TRUE(renderer->toon_shading());
        EXPECT_EQ(renderer->anti_alias(), 3);
        EXPECT_EQ(renderer->max_trace(), 7);
        EXPECT_EQ(renderer->thread_count(), 5);
        EXPECT_EQ(renderer->sampling_count(), 64);
        EXPECT_EQ(renderer->cache_error(), 0.125f);
        ASSERT_EQ(wxSize(renderer->image_width(), renderer->image_height()), wxSize(8, 6));
        EXPECT_EQ(renderer->image().at(0, 0), sky);
        EXPECT_EQ(renderer->image().at(7, 5), sun);
        EXPECT_EQ(renderer->raw_image().at(7, 5), sun);
        EXPECT_EQ(renderer->tone_curve().cp_count(), 3);
        EXPECT_EQ(renderer->toon_gradation().cp_count(), 4);
        EXPECT_EQ(renderer->back().above_color(), sun);
        EXPECT_EQ(renderer->back().intensity(), 2.0f);
        EXPECT_EQ(renderer->photon_map().max_photon_count(), 1234);
        EXPECT_EQ(renderer->effect_list(), (std::vector<rendering_effect*>{fog, outline, dof}));
        EXPECT_TRUE(outline->use_outline());
        EXPECT_EQ(outline->line_color(), sun);
        EXPECT_TRUE(dof->use_dof());
        EXPECT_EQ(dof->intensity(), 3.5f);
        EXPECT_EQ(dof->angle(), 0.5f);
        EXPECT_EQ(dof->matrix_creator(), dof->find_creator("circle"));
        EXPECT_TRUE(fog->use_fog());
        EXPECT_EQ(fog->depth_start(), 12.0f);
        EXPECT_EQ(fog->fog_color(), sky);
    }

    pelarn_renderer* renderer = nullptr;
    outline_effect* outline = nullptr;
    dof_effect* dof = nullptr;
    fog_effect* fog = nullptr;

private:
    pelarn_file_handler* handler_ = nullptr;
    std::string dir_;
};

TEST_F(renderer_file_test, a_saved_renderer_opens_unchanged_and_saves_identically)
{
    change_everything();
    doc().save(path("scene.pelarn"));
    EXPECT_TRUE(schema_accepts(path("scene.pelarn")));
    EXPECT_TRUE(fs::exists(path("scene.pelarn.exr")));
    const std::string first = read_file(path("scene.pelarn"));

    new_document();
    ASSERT_EQ(renderer->image_width(), 400);
    ASSERT_FALSE(fog->use_fog());
    event_recorder recorder(renderer->property_changed);
    doc().load(path("scene.pelarn"));
    expect_everything_changed();
    EXPECT_EQ(recorder.names().back(), "all");
    // The depth and normal buffers start again at the picture's size, empty.
    EXPECT_EQ(renderer->depth_buffer().width(), 8);
    EXPECT_EQ(renderer->depth_buffer().at(7, 5), 0.0f);
    EXPECT_EQ(renderer->normal_buffer().at(7, 5), vector());

    doc().save(path("again.pelarn"));
    std::string second = read_file(path("again.pelarn"));
    EXPECT_EQ(second, first);
}

TEST_F(renderer_file_test, listeners_hear_all_with_the_settings_and_the_picture_in_place)
{
    change_everything();
    doc().add_data(new normal_material);  // an object after the renderer's element
    const std::size_t objects = doc().data_list().size();
    doc().save(path("scene.pelarn"));
    new_document();

    // What a listener finds when it hears "all": the picture is read once the
    // whole file is, after the renderer's own element.
    std::vector<std::string> seen;
    boost::signals2::scoped_connection c = renderer->property_changed.connect([&](const property_event_args& e) {
        if (e.name() != "all") return;
        seen.push_back(std::to_string(renderer->image_width()) + "x" + std::to_string(renderer->image_height()) +
                       (renderer->raw_image().at(7, 5) == sun ? " picture" : " no picture") +
                       (renderer->use_gi() ? " settings " : " no settings ") +
                       std::to_string(doc().data_list().size()));
    });
    doc().load(path("scene.pelarn"));
    // The first from emptying the document for the file, the second once it is read.
    EXPECT_EQ(seen, (std::vector<std::string>{"400x300 no picture no settings 0",
                                              "8x6 picture settings " + std::to_string(objects)}));
}

TEST_F(renderer_file_test, a_document_without_its_picture_opens_with_the_new_document_s_picture)
{
    change_everything();
    doc().save(path("scene.pelarn"));
    fs::remove(path("scene.pelarn.exr"));
    new_document();
    doc().load(path("scene.pelarn"));
    // Opening starts a new document: its black 400 x 300 picture stays.
    EXPECT_EQ(wxSize(renderer->image_width(), renderer->image_height()), wxSize(400, 300));
    EXPECT_EQ(renderer->image().at(7, 5), color_t<float>());
    EXPECT_EQ(renderer->raw_image().width(), 400);
    EXPECT_EQ(renderer->depth_buffer().width(), 400);
    EXPECT_EQ(renderer->anti_alias(), 3);
}

TEST_F(renderer_file_test, an_unreadable_picture_is_passed_over)
{
    change_everything();
    doc().save(path("scene.pelarn"));
    {
        std::ofstream broken(path("scene.pelarn.exr"), std::ios::binary | std::ios::trunc);
        broken << "v/1\x01 not an image";
    }
    new_document();
    doc().load(path("scene.pelarn"));
    EXPECT_EQ(wxSize(renderer->image_width(), renderer->image_height()), wxSize(400, 300));
    EXPECT_EQ(renderer->anti_alias(), 3);
}

TEST_F(renderer_file_test, a_picture_that_cannot_be_written_is_reported_and_the_document_still_saved)
{
    change_everything();
    fs::create_directory(path("scene.pelarn.exr"));  // the picture's place is taken
    std::string warnings;
    set_warning_receiver([&warnings](const std::string& text) { warnings += text + "\n"; });
    doc().save(path("scene.pelarn"));
    set_warning_receiver({});
    EXPECT_NE(warnings.find("the rendered image could not be written"), std::string::npos) << warnings;
    EXPECT_TRUE(fs::is_regular_file(path("scene.pelarn")));
    EXPECT_FALSE(doc().is_modified());
}

TEST_F(renderer_file_test, a_failed_save_writes_no_picture_and_replaces_none)
{
    change_everything();
    doc().save(path("scene.pelarn"));
    const std::string saved_picture = read_file(path("scene.pelarn.exr"));
    renderer->image().at(0, 0) = sun;  // a picture that differs from the saved one

    // The document's place is taken: its save fails, with a picture beside it
    // (as an earlier save left it) and without one. Its error is the whole report:
    // no warning about the picture comes after it.
    std::string warnings;
    set_warning_receiver([&warnings](const std::string& text) { warnings += text + "\n"; });
    for (const char* name : {"kept.pelarn", "new.pelarn"}) {
        SCOPED_TRACE(name);
        fs::create_directory(path(name));
        if (std::string(name) == "kept.pelarn") fs::copy_file(path("scene.pelarn.exr"), path("kept.pelarn.exr"));
        EXPECT_THROW(doc().save(path(name)), std::runtime_error);
        EXPECT_TRUE(fs::is_directory(path(name)));
    }
    // A folder that does not exist takes neither the document nor its picture.
    EXPECT_THROW(doc().save(path("missing/scene.pelarn")), std::runtime_error);
    set_warning_receiver({});
    EXPECT_EQ(warnings, "");
    EXPECT_EQ(read_file(path("kept.pelarn.exr")), saved_picture);
    EXPECT_FALSE(fs::exists(path("new.pelarn.exr")));
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(path(""))) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"kept.pelarn", "kept.pelarn.exr", "new.pelarn", "scene.pelarn",
                                               "scene.pelarn.exr"}));
}

// What stands beside the document when it is saved, and what the save must do.
struct picture_place_case {
    const char* label;
    const char* saved_as;  // "scene.pelarn" was saved and opened first
    // Links and files put in place (`p` names a file of the test's folder).
    std::function<void(const std::function<std::string(const std::string&)>& p)> arrange;
    bool picture_written;  // false: the picture is refused with a warning naming it
};

TEST_F(renderer_file_test, saving_never_puts_the_picture_in_the_place_of_the_document_or_of_another_file)
{
    const std::vector<picture_place_case> cases = {
        {"a link to the document", "scene.pelarn",
         [](const auto& p) {
             fs::remove(p("scene.pelarn.exr"));
             fs::create_symlink("scene.pelarn", p("scene.pelarn.exr"));
         },
         true},
        {"a link to another file", "scene.pelarn",
         [](const auto& p) {
             fs::remove(p("scene.pelarn.exr"));
             fs::create_symlink(p("notes.txt"), p("scene.pelarn.exr"));
         },
         true},
        {"a hard link to the document", "scene.pelarn",
         [](const auto& p) {
             fs::remove(p("scene.pelarn.exr"));
             fs::create_hard_link(p("scene.pelarn"), p("scene.pelarn.exr"));
         },
         false},
        {"saved as another name whose picture is a link to the file read", "other.pelarn",
         [](const auto& p) { fs::create_symlink(p("scene.pelarn"), p("other.pelarn.exr")); }, true},
        {"saved as another name whose picture is the file read", "other.pelarn",
         [](const auto& p) { fs::create_hard_link(p("scene.pelarn"), p("other.pelarn.exr")); }, false},
        // Opened through a link: the link stays, the file it names is saved.
        {"the document opened through a link", "link.pelarn",
         [](const auto& p) { fs::create_symlink("scene.pelarn", p("link.pelarn")); }, true},
    };
    change_everything();
    const auto in_folder = [this](const std::string& name) { return path(name); };
    for (const picture_place_case& c : cases) {
        SCOPED_TRACE(c.label);
        for (const auto& entry : fs::directory_iterator(path(""))) fs::remove(entry.path());
        doc().save(path("scene.pelarn"));
        std::ofstream(path("notes.txt")) << "notes";
        c.arrange(in_folder);
        const std::string opened = std::string(c.saved_as) == "link.pelarn" ? "link.pelarn" : "scene.pelarn";
        doc().load(path(opened));
        const std::string picture = path(std::string(c.saved_as) + ".exr");
        std::string warnings;
        set_warning_receiver([&warnings](const std::string& text) { warnings += text + "\n"; });
        doc().save(path(c.saved_as));
        set_warning_receiver({});

        EXPECT_EQ(read_file(path("notes.txt")), "notes");
        for (const std::string& document : {std::string("scene.pelarn"), std::string(c.saved_as)})
            EXPECT_EQ(read_file(path(document)).rfind("<?xml", 0), 0u) << document << " is no document";
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(path("scene.pelarn"))));
        if (c.picture_written) {
            EXPECT_EQ(warnings, "");
            EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(picture)));
            hdri written;
            written.load(picture);
            EXPECT_EQ(written.width(), renderer->image_width());
        } else {
            EXPECT_NE(warnings.find("\"" + picture + "\""), std::string::npos) << warnings;
        }
        for (const auto& entry : fs::directory_iterator(path("")))
            EXPECT_EQ(entry.path().filename().string().find(".tmp-"), std::string::npos) << entry.path();
    }
    // The link the document was opened through is still there.
    EXPECT_TRUE(fs::is_symlink(path("link.pelarn")));
}

// The window program's handling of SIGTERM, in a child that saves a document with
// its picture: the signal comes half-way through the save, and the process ends by
// it once the document and its picture are complete, leaving no temporary file.
TEST_F(renderer_file_test, a_termination_during_a_save_ends_the_program_once_the_save_is_complete)
{
    change_everything();
    doc().save(path("scene.pelarn"));
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        test::set_termination_actions();
        atomic_file_writer::finish_writes_on_termination();
        doc().add_data(new normal_material);
        doc().add_data(new normal_material);
        renderer->image().at(0, 0) = sun;
        boost::signals2::scoped_connection c = doc().property_changed.connect([](const property_event_args& e) {
            if (e.name() == "io_progress" && doc().io_progress() > 0 && doc().io_progress() < 100) ::raise(SIGTERM);
        });
        try {
            doc().save(path("scene.pelarn"));
        } catch (const std::exception&) {
            ::_exit(5);
        }
        ::_exit(4);  // the signal ends the process before this
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
    for (const auto& entry : fs::directory_iterator(path("")))
        EXPECT_EQ(entry.path().filename().string().find(".tmp-"), std::string::npos) << entry.path();
    new_document();
    doc().load(path("scene.pelarn"));
    EXPECT_EQ(doc().data_list().size(), 2u);
    EXPECT_EQ(renderer->raw_image().at(0, 0), sun);
}

// A grey picture of any size, written one row at a time: every row is the same
// row in memory, so even 10 million pixels need only one row of it.
void write_uniform_exr(const std::string& path, int width, int height)
{
    const std::vector<Imf::Rgba> row(static_cast<std::size_t>(width), Imf::Rgba(0.5f, 0.5f, 0.5f, 1.0f));
    const Imf::Header header(width, height, 1.0f, Imath::V2f(0.0f, 0.0f), 1.0f, Imf::INCREASING_Y,
                             Imf::RLE_COMPRESSION);
    Imf::RgbaOutputFile out(path.c_str(), header, Imf::WRITE_RGBA);
    out.setFrameBuffer(row.data(), 1, 0);
    out.writePixels(height);
}

// The picture's size is the size of the next render (a batch render takes it as
// it is): one above the renderer's limit must not start a render of hours.
TEST_F(renderer_file_test, a_picture_above_the_size_limit_opens_within_it_with_a_warning)
{
    change_everything();
    doc().save(path("scene.pelarn"));
    write_uniform_exr(path("scene.pelarn.exr"), 10000, 1001);
    new_document();
    std::string warnings;
    set_warning_receiver([&warnings](const std::string& text) { warnings += text + "\n"; });
    doc().load(path("scene.pelarn"));
    set_warning_receiver({});
    EXPECT_EQ(wxSize(renderer->image_width(), renderer->image_height()), wxSize(9995, 1000));
    EXPECT_EQ(renderer->depth_buffer().width(), 9995);
    EXPECT_EQ(renderer->image().at(5, 5), color_t<float>());
    EXPECT_EQ(renderer->anti_alias(), 3);
    EXPECT_NE(warnings.find("the rendered image beside the document, 10000 x 1001 is above the renderer's limit of "
                            "10000 pixels a side and 10000000 pixels; it is not read and the image becomes 9995 x "
                            "1000"),
              std::string::npos)
        << warnings;
}

TEST_F(renderer_file_test, opening_a_document_never_writes_over_the_open_document_s_picture)
{
    change_everything();
    doc().add_data(new normal_material);  // something to keep a copy of while opening
    doc().save(path("scene.pelarn"));
    renderer->image().at(7, 5) = sky;  // an unsaved change of the picture
    doc().load(path("scene.pelarn"));
    EXPECT_EQ(renderer->image().at(7, 5), sun);
    for (const auto& entry : fs::directory_iterator(fs::path(path("scene.pelarn")).parent_path()))
        EXPECT_TRUE(entry.path().filename() == "scene.pelarn" || entry.path().filename() == "scene.pelarn.exr")
            << entry.path();
}

TEST_F(renderer_file_test, importing_a_document_leaves_the_renderer_as_it_is)
{
    change_everything();
    doc().save(path("scene.pelarn"));
    new_document();
    renderer->move_effect(0, 2);
    renderer->set_anti_alias(2);
    doc().import_other_file(path("scene.pelarn"));
    EXPECT_EQ(renderer->anti_alias(), 2);
    EXPECT_FALSE(fog->use_fog());
    EXPECT_EQ(renderer->image_width(), 400);
    EXPECT_EQ(renderer->effect_list(), (std::vector<rendering_effect*>{outline, dof, fog}));
}

TEST_F(renderer_file_test, a_new_document_resets_the_renderer_and_its_effects)
{
    change_everything();
    event_recorder recorder(renderer->property_changed);
    new_document();
    EXPECT_EQ(renderer->thread_count(), 0);
    EXPECT_EQ(renderer->image_width(), 400);
    EXPECT_EQ(renderer->image().at(7, 5), color_t<float>());
    EXPECT_FALSE(fog->use_fog());
    EXPECT_FALSE(dof->use_dof());
    EXPECT_EQ(renderer->back().above_color(), color_t<float>());
    EXPECT_EQ(renderer->photon_map().max_photon_count(), photon_map::default_max_photon_count);
    // The order is the document's, not a setting: a new document keeps it.
    EXPECT_EQ(renderer->effect_list(), (std::vector<rendering_effect*>{fog, outline, dof}));
    EXPECT_EQ(recorder.names().back(), "all");
}

} // namespace
} // namespace pelarn::test
