/*
 * Checks how a texture layer holds on to its texture source: which of the source's thumbnail
 * events it passes on, how its property changes enter the history, and what it is left with when
 * the source leaves the document. The fixture puts layers and sources into the document; the tests
 * act on them directly or through the history and compare state, recorded events and step counts.
 * Where steps are counted, the history is cleared after the set-up so that the count covers the
 * tested action alone.
 */
#include "materials/texture.h"

#include <fstream>
#include <functional>
#include <ostream>
#include <regex>

#include <gtest/gtest.h>

#include "materials/materials_test.h"
#include "materials/texture_image.h"

namespace pelarn::test {
namespace {

const std::string layer_rgb_fixture = fixture_path("rgb_4x2.png");

class texture_test : public materials_test {
protected:
    texture* add_layer()
    {
        auto* t = new texture;
        doc().add_data(t);
        return t;
    }
    // Returns the caller's own type, so a test can call reload() or fire_thumbnail_change()
    // without a cast. The source goes into both the document and the source list.
    template <class Source>
    Source* add_source(Source* s)
    {
        doc().add_data(s);
        sources().push_back(s);
        return s;
    }
};

TEST_F(texture_test, a_new_layer_is_a_full_diffuse_layer_without_source)
{
    texture t;
    EXPECT_EQ(t.texture_type(), texture_type::Diffuse);
    EXPECT_EQ(t.alpha(), 1.0f);
    EXPECT_EQ(t.source(), nullptr);
    EXPECT_EQ(t.thumbnail().GetSize(), wxSize(32, 32));
    EXPECT_EQ(t.large_thumbnail().GetSize(), wxSize(96, 96));
}

TEST_F(texture_test, follows_the_thumbnails_of_its_current_source_only)
{
    auto* first = add_source(new texture_image(layer_rgb_fixture));
    auto* second = add_source(new fake_positional_source);
    texture* layer = add_layer();
    event_recorder events(*layer);

    layer->set_source(first);
    EXPECT_EQ(events.names(), (std::vector<std::string>{"source", "thumbnail", "large_thumbnail"}));
    // any_cast by value throws unless the stored type matches exactly, so the event has to carry a
    // texture_source* on both sides: a typed null pointer for the old value, not an empty any.
    EXPECT_EQ(boost::any_cast<texture_source*>(events.events[0].old_value()), nullptr);
    EXPECT_EQ(boost::any_cast<texture_source*>(events.events[0].new_value()), first);
    EXPECT_EQ(layer->large_thumbnail().GetSize(), wxSize(96, 96));

    events.events.clear();
    first->reload();
    EXPECT_EQ(events.names(), (std::vector<std::string>{"thumbnail", "large_thumbnail"}));

    layer->set_source(second);
    // Switching sources raises events of its own; they are dropped here so that the empty list
    // below shows that first is no longer followed.
    events.events.clear();
    first->reload();
    EXPECT_TRUE(events.events.empty());
    second->fire_thumbnail_change();
    EXPECT_EQ(events.names(), (std::vector<std::string>{"thumbnail"}));
}

TEST_F(texture_test, a_copy_follows_its_source_like_the_original)
{
    auto* source = add_source(new fake_positional_source);
    texture* layer = add_layer();
    layer->set_source(source);
    layer->set_texture_type(texture_type::Bump);
    layer->set_alpha(0.25f);
    std::unique_ptr<texture> copy(layer->clone());
    EXPECT_NE(copy->id(), layer->id());
    EXPECT_EQ(copy->source(), source);
    EXPECT_EQ(copy->texture_type(), texture_type::Bump);
    EXPECT_EQ(copy->alpha(), 0.25f);

    // No set_source is called on the copy, so what it hears from the source must have been hooked
    // up by clone(). The recorder is declared after the copy and is therefore destroyed before it.
    event_recorder events(*copy);
    source->fire_thumbnail_change();
    EXPECT_EQ(events.names(), (std::vector<std::string>{"thumbnail"}));
}

// One property for the parameterised test. The name is matched against the history description and
// the event name and also becomes the test's name, so it must be the property's exact name. The
// change runs twice and has to give the same value each time.
struct layer_property_case {
    const char* name;
    std::function<void(texture&, texture_source*)> change;
    std::function<bool(const texture&, texture_source*)> is_changed;
};

void PrintTo(const layer_property_case& c, std::ostream* os)
{
    *os << c.name;
}

class texture_property_undo : public texture_test, public ::testing::WithParamInterface<layer_property_case> {};

TEST_P(texture_property_undo, records_one_step_that_undoes_and_redoes)
{
    auto* source = add_source(new fake_positional_source);
    texture* layer = add_layer();
    hist().clear();
    event_recorder events(*layer);
    GetParam().change(*layer, source);
    ASSERT_EQ(hist().count(), 1);
    EXPECT_EQ(hist().memento_at(0)->description(), std::string("Change property pelarn::texture::") + GetParam().name);
    EXPECT_EQ(events.count(GetParam().name), 1);
    GetParam().change(*layer, source);  // the same value again: nothing
    EXPECT_EQ(hist().count(), 1);
    EXPECT_EQ(events.count(GetParam().name), 1);

    hist().undo();
    EXPECT_FALSE(GetParam().is_changed(*layer, source));
    hist().redo();
    EXPECT_TRUE(GetParam().is_changed(*layer, source));
}

// Each value differs from a new layer's default (Trim against Diffuse, -2.5 against 1, a source
// against null); an equal value would record no step. The negative alpha also shows that it is not
// clamped to 0..1.
INSTANTIATE_TEST_SUITE_P(
    properties, texture_property_undo,
    ::testing::Values(
        layer_property_case{"texture_type", [](texture& t, texture_source*) { t.set_texture_type(texture_type::Trim); },
                            [](const texture& t, texture_source*) { return t.texture_type() == texture_type::Trim; }},
        layer_property_case{"alpha", [](texture& t, texture_source*) { t.set_alpha(-2.5f); },
                            [](const texture& t, texture_source*) { return t.alpha() == -2.5f; }},
        layer_property_case{"source", [](texture& t, texture_source* s) { t.set_source(s); },
                            [](const texture& t, texture_source* s) { return t.source() == s; }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(texture_test, a_layer_outside_the_document_changes_without_undo_records)
{
    texture layer;
    hist().clear();
    layer.set_alpha(0.5f);
    EXPECT_EQ(layer.alpha(), 0.5f);
    EXPECT_EQ(hist().count(), 0);
}

TEST_F(texture_test, deleting_a_source_clears_it_from_every_layer_in_the_same_step)
{
    auto* source = add_source(new fake_positional_source);
    texture* a = add_layer();
    texture* b = add_layer();
    texture* other = add_layer();
    a->set_source(source);
    b->set_source(source);
    hist().clear();

    // Both layers lose the source while the group is open, so one undo brings back the source, its
    // list entry and both links.
    hist().begin_grouping("delete source");
    doc().remove_data(source);
    hist().end_grouping();
    EXPECT_EQ(a->source(), nullptr);
    EXPECT_EQ(b->source(), nullptr);
    EXPECT_EQ(other->source(), nullptr);
    EXPECT_EQ(sources().size(), 0);
    EXPECT_EQ(hist().count(), 1);

    hist().undo();
    EXPECT_TRUE(doc().contains(source));
    EXPECT_EQ(a->source(), source);
    EXPECT_EQ(b->source(), source);
    EXPECT_EQ(sources().size(), 1);

    hist().redo();
    EXPECT_EQ(a->source(), nullptr);
    EXPECT_EQ(b->source(), nullptr);
    hist().undo();
    EXPECT_EQ(a->source(), source);
}

TEST_F(texture_test, clearing_the_document_drops_the_source_of_a_layer_kept_outside_it)
{
    // The clear removes every item in one change; a large change is looked up rather
    // than scanned, and the layer must hear of its source's removal either way.
    for (const int others : {0, 40}) {
        // Lives on the stack, so init() does not take it away with the document's items, and each
        // round starts with a fresh one.
        texture layer;
        for (int i = 0; i < others; ++i) add_layer();
        layer.set_source(add_source(new fake_positional_source));
        doc().init();
        EXPECT_EQ(layer.source(), nullptr) << others << " other items";
    }
}

TEST_F(texture_test, a_layer_read_without_alpha_and_type_is_a_full_diffuse_layer)
{
    texture* layer = add_layer();
    // Neither value is a default, so if the regular expression below matched nothing, the loaded
    // layer would show 0.5 and Specular and the test would fail.
    layer->set_alpha(0.5f);
    layer->set_texture_type(texture_type::Specular);
    layer->set_name("kept");
    const std::string path = folder + "/layer.pelarn";
    doc().save(path);
    std::string text = read_file(path);
    text = std::regex_replace(text, std::regex("<property name=\"(alpha|texture_type)\">[^<]*</property>"), "");
    // The temporary stream closes at the end of this statement, so the file is complete before it
    // is loaded.
    std::ofstream(path, std::ios::trunc) << text;

    doc().load(path);
    const auto layers = items_of_document<texture>();
    ASSERT_EQ(layers.size(), 1u);
    EXPECT_EQ(layers[0]->name(), "kept");
    EXPECT_EQ(layers[0]->alpha(), 1.0f);
    EXPECT_EQ(layers[0]->texture_type(), texture_type::Diffuse);
}

} // namespace
} // namespace pelarn::test
