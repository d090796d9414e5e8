// Every recorded property of every light kind: one undo step per change, nothing for
// an equal value, and the same value after the document file.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>

#include <xercesc/dom/DOM.hpp>

#include "core/document.h"
#include "io/document_serializer.h"
#include "io/pelarn_file_handler.h"
#include "models/ambient_light.h"
#include "models/directional_light.h"
#include "models/light_test_fixture.h"
#include "models/line_light.h"
#include "models/plane_light.h"
#include "models/point_light.h"
#include "support/test_helpers.h"
#include "util/xml_document.h"

namespace pelarn::test {
namespace {

// Runs four checks on each entry of light_properties(), then sends all the kinds together through
// one saved file. An entry supplies a change and a read that yields a string, so one test body
// serves properties of different value types. Tests that count undo steps of a light in the
// document get it from add_to_root; the others hold a free light in a unique_ptr. The document is
// one shared instance, so the file test has to initialise it again before it loads.
class light_property_test : public light_test, public ::testing::WithParamInterface<light_property> {
protected:
    model* add_to_root()
    {
        model* light = new_light(GetParam().kind);
        document::instance().add_data(light);
        root()->add_child(light);
        // Building the scene may leave records of its own. With the history emptied here, a later
        // count of 1 is the property change alone.
        hist().clear();
        return light;
    }
};

TEST_P(light_property_test, a_change_is_one_undo_step_that_fires_the_property)
{
    const light_property& p = GetParam();
    model* light = add_to_root();
    const std::string before = p.read(light);
    std::vector<std::string> fired;
    light->property_changed.connect([&](const property_event_args& e) { fired.push_back(e.name()); });

    p.change(light);
    const std::string after = p.read(light);
    // Guards the checks below: if the change happened to set the default, no undo step could be
    // expected.
    ASSERT_NE(after, before);
    // The name only has to be among those fired, so a change may notify about other properties
    // too.
    EXPECT_NE(std::find(fired.begin(), fired.end(), p.name), fired.end());
    EXPECT_EQ(hist().count(), 1);
    EXPECT_EQ(hist().memento_at(0)->description(), "Change property pelarn::" + p.declaring + "::" + p.name);

    ASSERT_TRUE(hist().undo());
    EXPECT_EQ(p.read(light), before);
    ASSERT_TRUE(hist().redo());
    EXPECT_EQ(p.read(light), after);
}

TEST_P(light_property_test, an_equal_value_records_and_fires_nothing)
{
    const light_property& p = GetParam();
    model* light = add_to_root();
    // Relies on p.change setting a fixed value. The second call then assigns what is already
    // there, whereas a toggle or an increment would be a real change again.
    p.change(light);
    hist().clear();
    int fired = 0;
    light->property_changed.connect([&](const property_event_args&) { ++fired; });
    p.change(light);
    EXPECT_EQ(fired, 0);
    EXPECT_EQ(hist().count(), 0);
}

TEST_P(light_property_test, a_free_light_changes_without_a_record)
{
    const light_property& p = GetParam();
    std::unique_ptr<model> light(new_light(p.kind));
    p.change(light.get());
    // The light has neither a parent nor a place in the document, and that is what keeps the
    // history empty.
    EXPECT_EQ(hist().count(), 0);
}

TEST_P(light_property_test, the_serializer_writes_and_reads_the_value_back)
{
    const light_property& p = GetParam();
    std::unique_ptr<model> written(new_light(p.kind));
    p.change(written.get());
    xml_document file("urn:pelarn:document", "pelarn-document");
    xercesc::DOMElement* element = &append_element(file.root(), "object");
    document_serializer writer(element, nullptr, true);
    written->serialize(writer);

    std::unique_ptr<model> read(new_light(p.kind));
    // The last argument picks the direction: true wrote into the element above, false reads from
    // the same element.
    document_serializer reader(element, nullptr, false);
    read->serialize(reader);
    // The second light starts with defaults, so a property missed by the writing or the reading
    // comes back unchanged and differs.
    EXPECT_EQ(p.read(read.get()), p.read(written.get()));
}

INSTANTIATE_TEST_SUITE_P(every_property, light_property_test, ::testing::ValuesIn(light_properties()),
                         [](const ::testing::TestParamInfo<light_property>& info) {
                             // The kind keeps the names unique where two kinds share a property.
                             return info.param.kind + "_" + info.param.name;
                         });

TEST_F(light_test, every_property_of_every_kind_survives_the_document_file)
{
    const std::vector<light_property> properties = light_properties();
    model* parent = add_group("parent", root(), translation(vector(10, 20, 30)));
    std::map<std::string, std::string> expected;
    for (const char* kind : {"directional_light", "point_light", "plane_light", "ambient_light", "line_light"}) {
        model* light = new_light(kind);
        light->set_name(kind);
        document::instance().add_data(light);
        parent->add_child(light);
        for (const light_property& p : properties) {
            if (p.kind != kind) continue;
            p.change(light);
            // Read right after its own change, so the final comparison also needs later changes on
            // this light to leave the value alone.
            expected[p.kind + "." + p.name] = p.read(light);
        }
    }

    const std::string dir = make_temp_dir("light_file");
    const std::string path = dir + "/lights.pelarn";
    pelarn_file_handler handler;
    handler.save(path);
    // Starts from a fresh document, so that the loop below finds loaded lights and not the ones
    // made above.
    document::instance().init();
    handler.load(path, false);
    std::filesystem::remove_all(dir);

    std::map<std::string, std::string> loaded;
    for (document_data* item : document::instance().data_list()) {
        const auto* light = dynamic_cast<model*>(item);
        if (!light || !light->has_elements()) continue;
        EXPECT_EQ(light->parent()->globalization_matrix(), translation(vector(10, 20, 30)));
        for (const light_property& p : properties) {
            if (p.kind == light->type()->name) loaded[p.kind + "." + p.name] = p.read(light);
        }
    }
    // Comparing whole maps also catches a light that did not load, since its keys are then absent.
    EXPECT_EQ(loaded, expected);
}

} // namespace
} // namespace pelarn::test
