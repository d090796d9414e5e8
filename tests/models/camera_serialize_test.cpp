// The camera's file form, the default view camera and light as saved static objects,
// and the choice of the camera that Camera views and renders look through.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include <xercesc/dom/DOM.hpp>

#include "core/static_object_registry.h"
#include "core/value_test_helpers.h"
#include "io/document_serializer.h"
#include "io/pelarn_file_handler.h"
#include "models/camera.h"
#include "models/camera_view_camera.h"
#include "models/camera_zoom.h"
#include "models/default_model_view_camera.h"
#include "models/default_model_view_light.h"
#include "models/model_test_fixture.h"
#include "support/test_helpers.h"
#include "util/xml_document.h"

namespace pelarn::test {
namespace {

// Gives a test two ways to check the file form: a bare XML element that a single camera is written
// to or read from, and a temporary directory for whole documents saved and opened by the file
// handler. The member order matters, since element_ is made from the root of file_ and points into
// its tree.
class camera_serialize_test : public model_test {
protected:
    camera_serialize_test()
        : file_("urn:pelarn:document", "pelarn-document"), element_(&append_element(file_.root(), "object"))
    {
    }

    void SetUp() override
    {
        static_object_registry& registry = static_object_registry::instance();
        // The registry is one instance for the whole process and keeps its entries between tests,
        // so an object is added just when its name is not found yet.
        if (!registry.find_static_object("default_model_view_camera"))
            registry.add_static_object(default_model_view_camera::instance());
        if (!registry.find_static_object("default_model_view_light"))
            registry.add_static_object(default_model_view_light::instance());
        model_test::SetUp();
        dir_ = make_temp_dir("pelarn_camera_");
    }

    void TearDown() override
    {
        model_test::TearDown();
        // The chosen camera is global state too. Clearing it keeps a later test from starting with
        // a choice made in this one.
        camera_view_camera::set(nullptr);
        std::filesystem::remove_all(dir_);
    }

    // The last argument picks the direction: true writes, false reads. Both work on the same
    // element, so what one writer stores is there for a reader made later.
    document_serializer writer() { return document_serializer(element_, nullptr, true); }
    document_serializer reader() { return document_serializer(element_, nullptr, false); }

    // Gives the children as name=text in document order, such as "zoom=50", so a comparison checks
    // the order of writing as well as the values.
    std::vector<std::string> written() const
    {
        std::vector<std::string> list;
        for (const xercesc::DOMElement* e : child_elements(*element_))
            list.push_back(attribute_of(*e, "name") + "=" + text_of(*e));
        return list;
    }

    camera* add_camera()
    {
        auto* c = new camera();
        doc().add_data(c);
        root()->add_child(c);
        return c;
    }

    // Saves the document, starts a new one and opens the saved file.
    void save_and_reopen()
    {
        const std::string path = dir_ + "/doc.pelarn";
        pelarn_file_handler handler;
        handler.save(path);
        // Models made before this line belong to the former document, so a test fetches its camera
        // again with only_camera instead of using an old pointer.
        reset();
        handler.load(path, false);
    }

    // Returns null when there is no camera and the last one found when there are several, so it
    // suits documents that hold one.
    camera* only_camera() const
    {
        camera* found = nullptr;
        for (model* m : model::all()) {
            if (auto* c = dynamic_cast<camera*>(m)) found = c;
        }
        return found;
    }

    xml_document file_;
    xercesc::DOMElement* element_;
    std::string dir_;
};

TEST_F(camera_serialize_test, writes_the_local_points_and_settings_before_the_model_part)
{
    // The shift makes local and global position differ: the file has to hold 1 2 3 and not the
    // global 11 2 3.
    matrix m;
    m.translate(vector(10, 0, 0));
    camera* c = add_camera();
    c->set_transform_matrix(m);
    c->set_pos_local(vector(1, 2, 3));
    c->set_zoom(50.0f);
    c->set_roll(15.0f);
    c->set_orthogonal(true);
    document_serializer s = writer();
    c->serialize(s);
    const std::vector<std::string> w = written();
    // Stops the test on a short list, where begin() + 6 below would run past the end. The sixth
    // entry, visible, is the first of the model part.
    ASSERT_GE(w.size(), 6u);
    EXPECT_EQ(std::vector<std::string>(w.begin(), w.begin() + 6),
              (std::vector<std::string>{"pos=1 2 3", "focus=0 0 0", "zoom=50", "roll=15", "orthogonal=1",
                                        "visible=1"}));
}

TEST_F(camera_serialize_test, reading_stores_silently_then_brings_the_state_in_line_once)
{
    writer().write_property("pos", vector(0, 0, 10));
    writer().write_property("roll", 20.0f);
    camera* c = add_camera();
    std::vector<std::string> events;
    // Connected after the camera is set up, so the list holds just what reading fires.
    boost::signals2::scoped_connection con =
        c->property_changed.connect([&](property_event_args e) { events.push_back(e.name()); });
    hist().clear();
    document_serializer s = reader();
    c->serialize(s);
    EXPECT_EQ(c->zoom(), 35.0f) << "a file without a zoom keeps it";
    EXPECT_EQ(c->state().pos, vector(0, 0, 10));
    EXPECT_EQ(c->state().roll, 20.0f);
    // Position and roll both came from the file, yet the derived values are announced once, after
    // the values are stored. Reading goes around the setters, hence no pos_local event and no undo
    // record.
    EXPECT_EQ(std::count(events.begin(), events.end(), "pos"), 1);
    EXPECT_EQ(std::count(events.begin(), events.end(), "focus"), 1);
    EXPECT_EQ(std::count(events.begin(), events.end(), "yaw"), 1);
    EXPECT_EQ(std::count(events.begin(), events.end(), "pitch"), 1);
    EXPECT_EQ(std::count(events.begin(), events.end(), "pos_local"), 0);
    EXPECT_EQ(hist().count(), 0);
}

TEST_F(camera_serialize_test, a_stored_zoom_of_zero_is_read_within_range)
{
    writer().write_property("zoom", 0.0f);
    camera c;
    document_serializer s = reader();
    c.serialize(s);
    EXPECT_EQ(c.zoom(), min_camera_zoom);
    // The working state is checked beside the property, because the state must not keep the raw
    // zero. An orthogonal ray is spread by distance over zoom, which a zero would make a division
    // by zero.
    EXPECT_EQ(c.state().zoom, min_camera_zoom);
}

TEST_F(camera_serialize_test, a_saved_camera_opens_with_every_property_and_undoes_them_all)
{
    camera* c = add_camera();
    // The values differ from those of a new camera, so a property that was not saved or not read
    // shows up as its default.
    c->set_pos_local(vector(1, 2, 3));
    c->set_focus_local(vector(-4, 5, 6));
    c->set_zoom(70.0f);
    c->set_roll(-12.5f);
    c->set_orthogonal(true);
    c->set_visible(false);
    c->set_name("shot");
    save_and_reopen();

    camera* d = only_camera();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->pos_local(), vector(1, 2, 3));
    EXPECT_EQ(d->focus_local(), vector(-4, 5, 6));
    EXPECT_EQ(d->zoom(), 70.0f);
    EXPECT_EQ(d->roll(), -12.5f);
    EXPECT_TRUE(d->orthogonal());
    EXPECT_FALSE(d->visible());
    EXPECT_EQ(item_name(d), "shot");
    EXPECT_EQ(d->state().focus, vector(-4, 5, 6));

    hist().clear();
    d->set_pos_local(vector(0, 0, 0));
    d->set_focus_local(vector(9, 9, 9));
    d->set_zoom(20.0f);
    d->set_roll(0.0f);
    // undo returns false once nothing is left, which ends the loop. The four changes must lead
    // back to the values read from the file, not to the constructor's defaults.
    while (hist().undo()) {
    }
    EXPECT_EQ(d->pos_local(), vector(1, 2, 3));
    EXPECT_EQ(d->focus_local(), vector(-4, 5, 6));
    EXPECT_EQ(d->zoom(), 70.0f);
    EXPECT_EQ(d->roll(), -12.5f);
}

TEST_F(camera_serialize_test, the_default_view_camera_and_light_open_as_saved)
{
    default_model_view_camera* v = default_model_view_camera::instance();
    v->set_pos(vector(5, 6, 7));
    v->set_focus(vector(1, 0, 0));
    v->set_zoom(80.0f);
    v->set_orthogonal(true);
    default_model_view_light::instance()->turn(0.3f, 0.2f);
    // Taken before the save, since opening a new document puts the light back to its default
    // direction.
    const vector direction = default_model_view_light::instance()->direction();
    save_and_reopen();
    EXPECT_EQ(v->pos(), vector(5, 6, 7));
    EXPECT_EQ(v->focus(), vector(1, 0, 0));
    EXPECT_EQ(v->zoom(), 80.0f);
    EXPECT_TRUE(v->orthogonal());
    EXPECT_VECTOR_NEAR(default_model_view_light::instance()->direction(), direction);
    // No camera model was chosen, so the choice after opening is the default view camera.
    EXPECT_EQ(camera_view_camera::get(), v);
}

TEST_F(camera_serialize_test, a_chosen_camera_model_is_chosen_again_after_opening)
{
    camera* c = add_camera();
    c->set_name("chosen");
    camera_view_camera::set(c);
    save_and_reopen();
    camera* d = only_camera();
    ASSERT_NE(d, nullptr);
    // The camera is a new object after opening, so the saved choice has to be resolved to it. The
    // cast compares both as the base type that get returns.
    EXPECT_EQ(camera_view_camera::get(), static_cast<model_view_camera*>(d));
}

TEST_F(camera_serialize_test, an_import_keeps_the_view_camera_and_its_choice)
{
    default_model_view_camera::instance()->set_pos(vector(5, 6, 7));
    camera_view_camera::set(add_camera());
    const std::string path = dir_ + "/doc.pelarn";
    pelarn_file_handler handler;
    handler.save(path);

    // The choice and the view camera now both differ from what the file holds, so an import that
    // took over either of them would be noticed.
    camera* mine = add_camera();
    camera_view_camera::set(mine);
    default_model_view_camera::instance()->set_pos(vector(1, 1, 1));
    handler.load(path, true);
    EXPECT_EQ(default_model_view_camera::instance()->pos(), vector(1, 1, 1));
    EXPECT_EQ(camera_view_camera::get(), static_cast<model_view_camera*>(mine));
}

TEST_F(camera_serialize_test, removing_the_chosen_camera_chooses_the_default_again)
{
    camera* c = add_camera();
    std::vector<std::string> events;
    boost::signals2::scoped_connection con =
        camera_view_camera::changed().connect([&](property_event_args e) { events.push_back(e.name()); });
    camera_view_camera::set(c);
    // Choosing the same camera twice fires one event. The second event counted below comes from
    // the fall-back to the default when the camera is removed.
    camera_view_camera::set(c);
    EXPECT_EQ(events.size(), 1u);
    root()->remove_child(c);
    doc().remove_data(c);
    EXPECT_EQ(camera_view_camera::get(), default_model_view_camera::instance());
    EXPECT_EQ(events.size(), 2u);
}

TEST_F(camera_serialize_test, a_new_document_resets_the_defaults)
{
    default_model_view_camera::instance()->set_pos(vector(1, 2, 3));
    default_model_view_camera::instance()->set_orthogonal(true);
    default_model_view_light::instance()->turn(1.0f, 1.0f);
    reset();
    EXPECT_EQ(default_model_view_camera::instance()->pos(), vector(3000, 3000, 3000));
    EXPECT_TRUE(default_model_view_camera::instance()->orthogonal());
    EXPECT_EQ(default_model_view_light::instance()->direction(), vector(-1, -1, -1));
    // A new document leaves the projection as it was, and the instance is shared by the tests, so
    // it is put back by hand.
    default_model_view_camera::instance()->set_orthogonal(false);
}

} // namespace
} // namespace pelarn::test
