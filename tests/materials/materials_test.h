// Shared set-up of the material tests: an empty document and history, the native
// file handler and the two item lists registered, a counting stand-in for the
// renderer's material thumbnails, and helpers for files and events.
#pragma once
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/image.h>

#include "core/document.h"
#include "core/history.h"
#include "io/pelarn_file_handler.h"
#include "materials/image_handlers.h"
#include "materials/material_lists.h"
#include "materials/material_thumbnail.h"
#include "materials/texture_source.h"
#include "support/test_helpers.h"

namespace pelarn::test {

// Builds the path of a file in the materials folder of the test data; it does not check that the
// file exists.
inline std::string fixture_path(const std::string& name)
{
    return std::string(PELARN_TEST_DATA_DIR) + "/materials/" + name;
}

// The property event names an item fires, in order.
class event_recorder {
public:
    // The slot captures this, so the recorder must stay where it was built. Events fired before
    // its construction are missed.
    explicit event_recorder(document_data& item)
        : connection_(item.property_changed.connect([this](property_event_args e) { events.push_back(e); }))
    {
    }

    std::vector<std::string> names() const
    {
        std::vector<std::string> n;
        for (const auto& e : events) n.push_back(e.name());
        return n;
    }
    // Counts exact name matches, so a property's own event and the "thumbnail" event it causes are
    // counted apart.
    int count(const std::string& name) const
    {
        int c = 0;
        for (const auto& e : events) c += e.name() == name ? 1 : 0;
        return c;
    }

    std::vector<property_event_args> events;

private:
    // Declared after the vector, so it connects once the vector exists and disconnects before the
    // vector is destroyed.
    boost::signals2::scoped_connection connection_;
};

// A source without a picture, standing for the procedural textures: a colour by position.
class fake_positional_source : public texture_source {
public:
    fake_positional_source* clone() const override { return new fake_positional_source(*this); }
    bool uses_uv() const override { return false; }
    color_t<float> color_at_position(const vector&) const override { return color_t<float>(0.5f, 0.5f, 0.5f); }
    color_t<float> color_at_uv(const uv&) const override { return color_t<float>(); }
    void differential_at_position(const vector&, color_t<float>&, color_t<float>&, color_t<float>&) const override {}
    void differential_at_uv(const uv&, color_t<float>&, color_t<float>&) const override {}
    wxImage thumbnail() const override { return wxImage(32, 32); }
    wxImage large_thumbnail() const override { return wxImage(96, 96); }
    // Announces a new picture without changing anything, so a test can watch how the event
    // travels.
    void fire_thumbnail_change() { raise_property_changed("thumbnail"); }
};

// The document, history and lists are shared by the whole process, so both SetUp and TearDown
// bring them back to a known state.
class materials_test : public ::testing::Test {
protected:
    void SetUp() override
    {
        ensure_image_handlers();
        // The document outlives a single test, so the handler is added once and found again by
        // later tests.
        if (!doc().find_file_handler("pelarn", true, true)) doc().add_file_handler(new pelarn_file_handler);
        register_material_lists();
        thumbnails_made = 0;
        // The renderer captures this fixture, so TearDown has to replace it before the fixture is
        // destroyed.
        set_material_thumbnail_renderer([this](const rendering_material&, int w, int h) {
            ++thumbnails_made;
            return wxImage(w, h);
        });
        reset();
        folder = make_temp_dir("pelarn_materials_");
    }
    void TearDown() override
    {
        // Empties the document while the counting renderer is still in place.
        reset();
        set_material_thumbnail_renderer({});
        wxFileName::Rmdir(wxString::FromUTF8(folder), wxPATH_RMDIR_RECURSIVE);
    }

    static void reset()
    {
        history& h = history::instance();
        // A test that failed halfway may leave groups open or suspensions nested, hence the loop
        // that resumes until none is left.
        h.end_all_groupings();
        while (h.is_suspended()) h.resume();
        // The history is cleared after init, so steps that refer to the old contents do not
        // outlast it.
        document::instance().init();
        h.clear();
        h.set_capacity(100);
    }

    // Saves the document and opens it again.
    void save_and_open(const std::string& name = "scene.pelarn")
    {
        const std::string path = folder + "/" + name;
        doc().save(path);
        // Loading replaces the document's contents, so tests fetch the items again from the lists
        // instead of using earlier pointers.
        doc().load(path);
    }

    // Copies a file into the test's folder.
    std::string copy_into_folder(const std::string& source, const std::string& name) const
    {
        const std::string target = folder + "/" + name;
        wxCopyFile(wxString::FromUTF8(source), wxString::FromUTF8(target));
        return target;
    }

    static history& hist() { return history::instance(); }
    static document& doc() { return document::instance(); }
    // Dereferences the registered list, so it may be called only after register_material_lists has
    // run.
    static material_list& materials() { return *find_material_list(); }
    static texture_source_list& sources() { return *find_texture_source_list(); }

    template <class T>
    static std::vector<T*> items_of_document()
    {
        std::vector<T*> found;
        for (document_data* d : doc().data_list()) {
            // Accepts derived classes too: asking for material also finds each normal_material, in
            // document order.
            if (auto* t = dynamic_cast<T*>(d)) found.push_back(t);
        }
        return found;
    }

    std::string folder;
    int thumbnails_made = 0;
};

} // namespace pelarn::test
