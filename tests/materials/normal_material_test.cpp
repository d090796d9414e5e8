/*
 * Exercises a material with its layers, from single properties to whole documents and OpenGL
 * settings. A table of property setters and readers drives the parameterised tests and the save
 * test, so a property added there is covered by both. Thumbnail tests work by counting calls to a
 * substitute renderer, and later fixtures make its picture reveal the diffuse value that was
 * drawn. The OpenGL tests install substitute texture hooks and need no real context. Fixtures
 * build on each other, so an override calls its base: first in SetUp, last in TearDown.
 */
#include "materials/normal_material.h"

#include <fstream>
#include <functional>
#include <ostream>
#include <regex>

#include <gtest/gtest.h>

#include "core/recording_model_view_drawing.h"
#include "io/value_text.h"
#include "materials/materials_test.h"
#include "materials/proc_textures/check_texture.h"
#include "materials/shared_texture_hooks.h"
#include "materials/texture_image.h"

namespace pelarn::test {
namespace {

const std::string rgb_fixture = fixture_path("rgb_4x2.png");

// One of the fourteen properties: how to give it a value other than its default,
// and its value as the file writes it.
struct material_property {
    // Serves both as the suffix of the test name and as the property name expected in events and
    // in the history.
    const char* name;
    std::function<void(normal_material&)> change;
    // Text gives values of different types, floats and colours, one common form to compare.
    std::function<std::string(const normal_material&)> text;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of the
// struct. Without it a failing case would print the raw bytes of the parameter.
void PrintTo(const material_property& p, std::ostream* os)
{
    *os << p.name;
}

template <class T>
std::string text_of(const T& value)
{
    return value_text<T>::format(value);
}

// Setter, getter and name come from the one token, so they cannot disagree: diffuse yields
// set_diffuse, diffuse() and "diffuse".
#define MATERIAL_PROPERTY(property, new_value)                                                          \
    material_property                                                                                   \
    {                                                                                                   \
        #property, [](normal_material& m) { m.set_##property(new_value); },                           \
            [](const normal_material& m) { return text_of(m.property()); }                              \
    }

// A new value must differ from the default, or the property test stops at its ASSERT_NE;
// backlight_color, for instance, turns black because its default is white. The save test applies
// the whole table to one material.
const std::vector<material_property> all_properties = {
    MATERIAL_PROPERTY(diffuse, 0.5f),
    MATERIAL_PROPERTY(diffuse_color, color_t<float>(0.25f, 0.5f, 0.75f)),
    MATERIAL_PROPERTY(specular, 0.75f),
    MATERIAL_PROPERTY(specular_color, color_t<float>(1.0f, 0.0f, 0.5f)),
    MATERIAL_PROPERTY(specular_sharpness, 64.0f),
    MATERIAL_PROPERTY(reflection, 0.125f),
    MATERIAL_PROPERTY(reflection_color, color_t<float>(0.0f, 0.25f, 1.0f)),
    MATERIAL_PROPERTY(transparency, 2.0f),
    MATERIAL_PROPERTY(transparency_color, color_t<float>(0.5f, 0.5f, 0.0f)),
    MATERIAL_PROPERTY(refraction, 1.5f),
    material_property{"radiance", [](normal_material& m) { m.set_radiance(3.0f); },
                      [](const normal_material& m) { return text_of(m.radiance()); }},
    MATERIAL_PROPERTY(radiance_color, color_t<float>(1.0f, 0.5f, 0.0f)),
    MATERIAL_PROPERTY(backlight, -1.0f),
    MATERIAL_PROPERTY(backlight_color, color_t<float>(0.0f, 0.0f, 0.0f)),
};

#undef MATERIAL_PROPERTY

class normal_material_test : public materials_test {
protected:
    // Both additions happen with the history running, so tests that count steps clear it
    // afterwards.
    normal_material* add_material()
    {
        auto* m = new normal_material;
        doc().add_data(m);
        materials().push_back(m);
        return m;
    }
    // Returns the concrete type, so a caller can go on to set what belongs to that source alone.
    template <class Source>
    Source* add_source(Source* s)
    {
        doc().add_data(s);
        sources().push_back(s);
        return s;
    }
    // The source may be null, which gives a layer without a picture. One source may serve several
    // layers.
    texture* add_layer(normal_material& m, texture_source* source, texture_type type = texture_type::Diffuse,
                       float alpha = 1.0f)
    {
        // The layer is fully set up before it joins the material, so that joining is the single
        // change the material sees.
        auto* t = new texture;
        t->set_source(source);
        t->set_texture_type(type);
        t->set_alpha(alpha);
        doc().add_data(t);
        m.textures().push_back(t);
        return t;
    }
    void TearDown() override
    {
        // Runs for tests that installed no hooks as well. The hooks are process-wide and would
        // otherwise reach the next test.
        shared_texture_hooks::instance().uninstall();
        materials_test::TearDown();
    }
};

TEST_F(normal_material_test, starts_with_the_default_look_and_a_thumbnail)
{
    normal_material m;
    EXPECT_EQ(m.diffuse(), 1.0f);
    EXPECT_EQ(m.diffuse_color(), color_t<float>::white());
    EXPECT_EQ(m.specular(), 0.2f);
    EXPECT_EQ(m.specular_sharpness(), 30.0f);
    EXPECT_EQ(m.reflection(), 0.0f);
    EXPECT_EQ(m.transparency(), 0.0f);
    EXPECT_EQ(m.refraction(), 1.0f);
    EXPECT_EQ(m.radiance(), 0.0f);
    EXPECT_EQ(m.backlight(), 0.0f);
    EXPECT_EQ(m.backlight_color(), color_t<float>::white());
    EXPECT_EQ(m.textures().size(), 0);
    EXPECT_FALSE(m.suspend_thumbnail());
    EXPECT_EQ(m.thumbnail().GetSize(), wxSize(20, 20));
    // Making the material and asking for its picture cost one render together.
    EXPECT_EQ(thumbnails_made, 1);
}

class normal_material_property : public normal_material_test,
                                 public ::testing::WithParamInterface<material_property> {};

TEST_P(normal_material_property, records_one_undoable_step_and_remakes_the_thumbnail)
{
    const material_property& p = GetParam();
    normal_material* m = add_material();
    // Drops the steps of adding the material, so memento 0 below is the property change.
    hist().clear();
    const std::string before = p.text(*m);
    event_recorder events(*m);
    const int thumbnails_before = thumbnails_made;

    p.change(*m);
    const std::string after = p.text(*m);
    // Guards the table: a new value equal to the default would make the remaining checks
    // meaningless.
    ASSERT_NE(after, before);
    ASSERT_EQ(hist().count(), 1);
    EXPECT_EQ(hist().memento_at(0)->description(), std::string("Change property pelarn::normal_material::") + p.name);
    EXPECT_EQ(events.count(p.name), 1);
    // The first event must carry the old value.
    EXPECT_TRUE(events.events[0].has_old_value());
    // One change costs one render, even though more than one event may be fired.
    EXPECT_EQ(thumbnails_made, thumbnails_before + 1);

    p.change(*m);  // the same value again: nothing
    EXPECT_EQ(hist().count(), 1);
    EXPECT_EQ(events.count(p.name), 1);

    hist().undo();
    EXPECT_EQ(p.text(*m), before);
    hist().redo();
    EXPECT_EQ(p.text(*m), after);
}

TEST_P(normal_material_property, changes_outside_the_document_without_records_but_with_events)
{
    // A local material that no document holds, which is why its changes leave no steps.
    normal_material m;
    hist().clear();
    event_recorder events(m);
    GetParam().change(m);
    EXPECT_EQ(hist().count(), 0);
    EXPECT_EQ(events.count(GetParam().name), 1);
    EXPECT_EQ(events.count("thumbnail"), 1);
}

// Test names accept letters, digits and underscores, which the property names keep to.
INSTANTIATE_TEST_SUITE_P(all, normal_material_property, ::testing::ValuesIn(all_properties),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(normal_material_test, name_and_selection_leave_the_thumbnail_alone)
{
    normal_material* m = add_material();
    const int before = thumbnails_made;
    m->set_name("brass");
    m->set_select(true);
    EXPECT_EQ(thumbnails_made, before);
}

TEST_F(normal_material_test, layer_changes_remake_the_thumbnail)
{
    normal_material* m = add_material();
    auto* image = add_source(new texture_image(rgb_fixture));
    int before = thumbnails_made;
    texture* layer = add_layer(*m, image);
    // Exactly one more, because the helper configured the layer before pushing it.
    EXPECT_EQ(thumbnails_made, before + 1);

    before = thumbnails_made;
    layer->set_alpha(0.5f);
    // Asks for at least one render, since a layer change may reach the material as several events.
    EXPECT_GT(thumbnails_made, before);

    before = thumbnails_made;
    image->reload();  // relayed by the layer as its own thumbnail events
    EXPECT_GT(thumbnails_made, before);

    before = thumbnails_made;
    // Erasing takes the layer out of the material but not out of the document, so the pointer can
    // still be used below.
    m->textures().erase(m->textures().begin());
    EXPECT_EQ(thumbnails_made, before + 1);

    before = thumbnails_made;
    layer->set_alpha(0.25f);  // no longer a layer of this material
    // Shows that the material stopped listening when the layer left its list.
    EXPECT_EQ(thumbnails_made, before);
}

TEST_F(normal_material_test, a_suspended_thumbnail_is_remade_once_resumed)
{
    normal_material* m = add_material();
    hist().clear();
    // While suspended, changes are remembered but not drawn; resuming then covers the two changes
    // with one render.
    m->set_suspend_thumbnail(true);
    const int before = thumbnails_made;
    m->set_diffuse(0.5f);
    m->set_specular(0.5f);
    EXPECT_EQ(thumbnails_made, before);
    m->set_suspend_thumbnail(false);
    EXPECT_EQ(thumbnails_made, before + 1);
    // Two steps for diffuse and specular; setting the flag twice added none.
    EXPECT_EQ(hist().count(), 2);  // the flag itself is not undoable
}

// Thumbnails whose first pixel tells the diffuse value of the material drawn.
class normal_material_thumbnail : public normal_material_test {
protected:
    void SetUp() override
    {
        normal_material_test::SetUp();
        // Replaces the renderer set by the base SetUp but goes on counting in the same member.
        set_material_thumbnail_renderer([this](const rendering_material& r, int w, int h) {
            ++thumbnails_made;
            wxImage picture(w, h);
            const auto* m = dynamic_cast<const normal_material*>(&r);
            // Scales the diffuse value to a grey level: 0.25 gives 50, 0.5 gives 100 and the
            // default 1.0 gives 200. Values above 1.275 would not fit the byte.
            const auto level = static_cast<unsigned char>(m ? m->diffuse() * 200.0f : 0.0f);
            picture.SetRGB(0, 0, level, level, level);
            return picture;
        });
    }
    // Asks the material for its thumbnail, which in the on-demand mode may itself cause a render.
    static int diffuse_shown(const normal_material& m) { return m.thumbnail().GetRed(0, 0); }
};

TEST_F(normal_material_thumbnail, reading_a_document_renders_each_material_once_in_its_read_look)
{
    normal_material* plain = add_material();
    plain->set_diffuse(0.25f);
    normal_material* layered = add_material();
    layered->set_diffuse(0.5f);
    add_layer(*layered, add_source(new check_texture));
    add_layer(*layered, add_source(new check_texture), texture_type::Bump);
    // Building the scene rendered several times, so counting starts afresh just before the save
    // and load.
    thumbnails_made = 0;
    save_and_open();
    // One render for each of the two materials, although the second also has two layers to read.
    EXPECT_EQ(thumbnails_made, 2);
    ASSERT_EQ(materials().size(), 2);
    auto* first = dynamic_cast<normal_material*>(materials().at(0));
    auto* second = dynamic_cast<normal_material*>(materials().at(1));
    ASSERT_TRUE(first && second);
    ASSERT_EQ(second->textures().size(), 2);
    EXPECT_EQ(diffuse_shown(*first), 50);
    EXPECT_EQ(diffuse_shown(*second), 100);
    // Looking at the pictures above cost no further render.
    EXPECT_EQ(thumbnails_made, 2);
    // The layers read with the material still reach its thumbnail afterwards.
    second->textures().at(0)->set_alpha(0.5f);
    EXPECT_EQ(thumbnails_made, 3);
}

TEST_F(normal_material_thumbnail, a_new_material_shows_its_look_and_a_suspended_one_the_look_before_the_suspension)
{
    normal_material fresh;
    fresh.set_diffuse(0.75f);
    EXPECT_EQ(diffuse_shown(fresh), 150);
    normal_material suspended;
    suspended.set_suspend_thumbnail(true);
    suspended.set_diffuse(0.5f);
    // Still the level of the default diffuse 1.0, not the 100 that 0.5 would give.
    EXPECT_EQ(diffuse_shown(suspended), 200);
    suspended.set_suspend_thumbnail(false);
    EXPECT_EQ(diffuse_shown(suspended), 100);
}

// The window's way: a change only marks the thumbnail out of date, and it is rendered
// when it is next asked for.
class normal_material_thumbnail_on_demand : public normal_material_thumbnail {
protected:
    void SetUp() override
    {
        normal_material_thumbnail::SetUp();
        // The mode is a global switch, not a property of a material, so TearDown has to turn it
        // off for the tests that expect immediate renders.
        set_material_thumbnails_on_demand(true);
    }
    void TearDown() override
    {
        set_material_thumbnails_on_demand(false);
        normal_material_thumbnail::TearDown();
    }
};

TEST_F(normal_material_thumbnail_on_demand, changes_render_nothing_until_the_thumbnail_is_asked_for_in_the_latest_look)
{
    normal_material* fresh = add_material();
    normal_material* shown = add_material();
    // Gives this material a finished picture, so the loop covers both a thumbnail not yet asked
    // for and one that has gone out of date.
    EXPECT_EQ(diffuse_shown(*shown), 200);
    thumbnails_made = 0;
    for (normal_material* m : {fresh, shown}) {
        event_recorder events(*m);
        // As a file reader fills in a material, then one more change.
        m->set_suspend_thumbnail(true);
        m->set_diffuse(0.25f);
        // Resuming fires the first thumbnail event and the diffuse change after it the second; the
        // change made under suspension fires none of its own.
        m->set_suspend_thumbnail(false);
        m->set_diffuse(0.5f);
        EXPECT_EQ(events.count("thumbnail"), 2) << "the lists hear of both remakes";
        EXPECT_EQ(m->thumbnail_size(), wxSize(20, 20)) << "known without a render";
    }
    EXPECT_EQ(thumbnails_made, 0);
    for (normal_material* m : {fresh, shown}) {
        EXPECT_EQ(diffuse_shown(*m), 100);
        // The second look uses the kept picture, so four looks cost two renders.
        EXPECT_EQ(diffuse_shown(*m), 100);
    }
    EXPECT_EQ(thumbnails_made, 2);
}

TEST_F(normal_material_thumbnail_on_demand, reading_a_document_renders_only_the_thumbnails_asked_for)
{
    add_material()->set_diffuse(0.25f);
    add_material()->set_diffuse(0.5f);
    thumbnails_made = 0;
    save_and_open();
    EXPECT_EQ(thumbnails_made, 0);
    ASSERT_EQ(materials().size(), 2);
    // The second material was saved with diffuse 0.5, hence 100.
    EXPECT_EQ(diffuse_shown(*dynamic_cast<normal_material*>(materials().at(1))), 100) << "in its read look";
    // The first material has not been looked at and so has not been rendered.
    EXPECT_EQ(thumbnails_made, 1);
}

TEST_F(normal_material_test, a_copy_in_the_document_gets_its_own_layers_in_the_document)
{
    normal_material* m = add_material();
    auto* image = add_source(new texture_image(rgb_fixture));
    auto* check = add_source(new check_texture);
    add_layer(*m, image, texture_type::Bump, 0.5f);
    add_layer(*m, check, texture_type::Trim, 0.75f);
    m->set_diffuse(0.25f);

    normal_material* copy = m->clone();
    // The layers of the copy need no add_data of their own: the loop below finds them in the
    // document.
    doc().add_data(copy);
    materials().push_back(copy);
    EXPECT_EQ(copy->diffuse(), 0.25f);
    ASSERT_EQ(copy->textures().size(), 2);
    for (int i = 0; i < 2; ++i) {
        texture* original = m->textures().at(i);
        texture* cloned = copy->textures().at(i);
        // Layers are duplicated, but their sources are shared, as the source comparison below
        // shows.
        EXPECT_NE(cloned, original);
        EXPECT_TRUE(doc().contains(cloned));
        EXPECT_EQ(cloned->source(), original->source());
        EXPECT_EQ(cloned->texture_type(), original->texture_type());
        EXPECT_EQ(cloned->alpha(), original->alpha());
    }

    // The copy follows its own layers.
    const int before = thumbnails_made;
    // The first layer had alpha 0.5, so this is a real change.
    copy->textures().at(0)->set_alpha(1.0f);
    EXPECT_GT(thumbnails_made, before);

    save_and_open();
    ASSERT_EQ(materials().size(), 2);
    auto* reopened = dynamic_cast<normal_material*>(materials().at(1));
    ASSERT_NE(reopened, nullptr);
    ASSERT_EQ(reopened->textures().size(), 2);
    EXPECT_EQ(reopened->textures().at(1)->texture_type(), texture_type::Trim);
    // The copied layer must find its source again after loading, and with the right class.
    EXPECT_NE(dynamic_cast<check_texture*>(reopened->textures().at(1)->source()), nullptr);
}

TEST_F(normal_material_test, saves_and_opens_unchanged_with_layers_over_image_and_procedural_sources)
{
    normal_material* m = add_material();
    m->set_name("painted");
    for (const auto& p : all_properties) p.change(*m);
    // The picture is copied into the folder that the document is saved to, so both lie side by
    // side.
    auto* image = add_source(new texture_image(copy_into_folder(rgb_fixture, "paint.png")));
    image->set_name("paint");
    auto* check = add_source(new check_texture);
    check->set_color1(color_t<float>(0.5f, 0.25f, 0.0f));
    add_layer(*m, image, texture_type::Diffuse, 0.5f);
    add_layer(*m, check, texture_type::Bump, 2.0f);
    // Uses the image a second time. After loading, both layers must point to one and the same
    // source object, not to two equal ones.
    add_layer(*m, image, texture_type::Displacement, -1.0f);
    // A layer without a source has to keep its place and its type through the file.
    add_layer(*m, nullptr, texture_type::Trim, 0.0f);
    add_material();  // a plain one beside it

    // The texts are taken before the load, because m belongs to the contents that the load
    // replaces.
    std::vector<std::string> expected;
    for (const auto& p : all_properties) expected.push_back(p.text(*m));

    save_and_open();
    ASSERT_EQ(materials().size(), 2);
    auto* loaded = dynamic_cast<normal_material*>(materials().at(0));
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->name(), "painted");
    for (std::size_t i = 0; i < all_properties.size(); ++i)
        EXPECT_EQ(all_properties[i].text(*loaded), expected[i]) << all_properties[i].name;
    // The plain material must not pick up layers of its neighbour.
    EXPECT_EQ(dynamic_cast<normal_material*>(materials().at(1))->textures().size(), 0);

    ASSERT_EQ(sources().size(), 2);
    auto* loaded_image = dynamic_cast<texture_image*>(sources().at(0));
    auto* loaded_check = dynamic_cast<check_texture*>(sources().at(1));
    ASSERT_NE(loaded_image, nullptr);
    ASSERT_NE(loaded_check, nullptr);
    EXPECT_EQ(loaded_image->name(), "paint");
    EXPECT_TRUE(loaded_image->ok());
    EXPECT_EQ(loaded_check->color1(), color_t<float>(0.5f, 0.25f, 0.0f));

    const auto& layers = loaded->textures();
    ASSERT_EQ(layers.size(), 4);
    EXPECT_EQ(layers.at(0)->source(), loaded_image);
    EXPECT_EQ(layers.at(0)->alpha(), 0.5f);
    EXPECT_EQ(layers.at(1)->source(), loaded_check);
    EXPECT_EQ(layers.at(1)->texture_type(), texture_type::Bump);
    EXPECT_EQ(layers.at(2)->source(), loaded_image);
    EXPECT_EQ(layers.at(2)->texture_type(), texture_type::Displacement);
    EXPECT_EQ(layers.at(2)->alpha(), -1.0f);
    EXPECT_EQ(layers.at(3)->source(), nullptr);
    EXPECT_EQ(layers.at(3)->texture_type(), texture_type::Trim);
}

TEST_F(normal_material_test, an_absent_property_keeps_its_default_when_read)
{
    normal_material* m = add_material();
    // Differs from the default, so reading 30 below proves that the default came in and that 5 is
    // gone.
    m->set_specular_sharpness(5.0f);
    m->set_diffuse(0.5f);
    const std::string path = folder + "/m.pelarn";
    doc().save(path);
    std::string text = read_file(path);
    // Cuts the element out of the saved text, which is how a file without this property looks to
    // the reader.
    text = std::regex_replace(text, std::regex("<property name=\"specular_sharpness\">[^<]*</property>"), "");
    // The temporary stream is closed at the end of this statement, so the text is on disk before
    // the load.
    std::ofstream(path, std::ios::trunc) << text;

    doc().load(path);
    ASSERT_EQ(materials().size(), 1);
    auto* loaded = dynamic_cast<normal_material*>(materials().at(0));
    EXPECT_EQ(loaded->specular_sharpness(), 30.0f);
    EXPECT_EQ(loaded->diffuse(), 0.5f);
}

TEST_F(normal_material_test, layer_list_operations_undo_and_redo)
{
    normal_material* m = add_material();
    auto* check = add_source(new check_texture);
    texture* a = add_layer(*m, check);
    texture* b = add_layer(*m, check);
    // Leaves the erase as the one step to undo and redo.
    hist().clear();

    m->textures().erase(m->textures().begin());
    ASSERT_EQ(m->textures().size(), 1);
    hist().undo();
    ASSERT_EQ(m->textures().size(), 2);
    // The very same layer returns to its old place, not a copy of it.
    EXPECT_EQ(m->textures().at(0), a);
    EXPECT_EQ(m->textures().at(1), b);
    hist().redo();
    EXPECT_EQ(m->textures().at(0), b);
}

class normal_material_gl : public normal_material_test {
protected:
    void SetUp() override
    {
        normal_material_test::SetUp();
        // The upload hook hands out the fixed id 7, so a texture id of 7 shows that a picture was
        // uploaded and 0 that none is used. normal_material_test::TearDown removes the hooks.
        shared_texture_hooks::instance().install([](int, int, const unsigned char*) { return 7u; },
                                                 [](unsigned int) {});
    }
};

TEST_F(normal_material_gl, untextured_faces_get_the_scaled_colours)
{
    normal_material* m = add_material();
    m->set_specular(0.5f);
    m->set_specular_color(color_t<float>(1.0f, 0.5f, 0.0f));
    m->set_radiance(2.0f);
    m->set_radiance_color(color_t<float>(0.25f, 0.5f, 1.0f));
    m->set_diffuse(0.5f);
    m->set_diffuse_color(color_t<float>(1.0f, 1.0f, 0.5f));
    // An image layer is present on purpose: the argument false must still give texture id 0 and
    // the plain colours.
    add_layer(*m, add_source(new texture_image(rgb_fixture)));
    const gl_material_settings s = m->gl_material(false);
    // Each colour is multiplied by its strength: specular 0.5 * (1, 0.5, 0), emission 2 * (0.25,
    // 0.5, 1), which exceeds 1 in blue without being clamped, and diffuse 0.5 * (1, 1, 0.5).
    EXPECT_EQ(s.specular, color_t<float>(0.5f, 0.25f, 0.0f));
    EXPECT_EQ(s.shininess, 30.0f);
    EXPECT_EQ(s.emission, color_t<float>(0.5f, 1.0f, 2.0f));
    EXPECT_EQ(s.ambient_diffuse, color_t<float>(0.5f, 0.5f, 0.25f));
    EXPECT_EQ(s.texture_id, 0u);
}

TEST_F(normal_material_gl, a_selected_image_layer_draws_textured_in_white)
{
    normal_material* m = add_material();
    m->set_diffuse(0.5f);
    // The procedural layer comes first but is not selected, so the selection must win over the
    // order.
    add_layer(*m, add_source(new check_texture));
    texture* image_layer = add_layer(*m, add_source(new texture_image(rgb_fixture)));
    image_layer->set_select(true);
    const gl_material_settings s = m->gl_material(true);
    EXPECT_EQ(s.texture_id, 7u);
    // White replaces the diffuse colour, so the diffuse value of 0.5 does not darken the picture.
    EXPECT_EQ(s.ambient_diffuse, color_t<float>::white());
}

TEST_F(normal_material_gl, the_first_layer_decides_when_none_is_selected)
{
    normal_material* m = add_material();
    m->set_diffuse(0.5f);
    add_layer(*m, add_source(new check_texture));
    add_layer(*m, add_source(new texture_image(rgb_fixture)));
    const gl_material_settings s = m->gl_material(true);
    // The first layer is procedural and supplies no image, and the image layer behind it is not
    // tried instead.
    EXPECT_EQ(s.texture_id, 0u);
    EXPECT_EQ(s.ambient_diffuse, color_t<float>(0.5f, 0.5f, 0.5f));
}

TEST_F(normal_material_gl, a_missing_picture_draws_untextured)
{
    normal_material* m = add_material();
    // The file does not exist, so the source has no picture to upload.
    add_layer(*m, add_source(new texture_image(folder + "/missing.png")));
    EXPECT_EQ(m->gl_material(true).texture_id, 0u);
    // Falls back to the scaled diffuse colour; the white of a textured face would hide the
    // material's look.
    EXPECT_EQ(m->gl_material(true).ambient_diffuse, m->diffuse_color() * m->diffuse());
}

// The drawing context gets every setting, in the order OpenGL takes them: nothing of
// the face drawn before stays on a face of this material.
TEST_F(normal_material_gl, the_context_gets_every_setting)
{
    normal_material* m = add_material();
    m->set_specular(0.5f);
    m->set_specular_color(color_t<float>(1.0f, 0.5f, 0.0f));
    m->set_specular_sharpness(12.0f);
    m->set_radiance(2.0f);
    m->set_radiance_color(color_t<float>(0.25f, 0.5f, 1.0f));
    m->set_diffuse(0.5f);
    m->set_diffuse_color(color_t<float>(1.0f, 1.0f, 0.5f));
    const int specular = model_view_drawing::material_specular;
    const int emission = model_view_drawing::material_emission;
    const int ambient_diffuse = model_view_drawing::material_ambient_and_diffuse;
    // Writes a call in the form in which the recorder keeps it, so the expected lists can be
    // compared as text.
    const auto set = [](int parameter, const char* rgb) {
        return "set_material " + std::to_string(parameter) + " " + rgb;
    };
    {
        recording_model_view_drawing d;
        m->set_gl_material(d, false);
        // Texturing is switched off explicitly, since it could still be on from the previous face;
        // no texture is bound.
        const std::vector<std::string> expected = {set(specular, "0.5 0.25 0"), "set_shininess 12",
                                                   set(emission, "0.5 1 2"), set(ambient_diffuse, "0.5 0.5 0.25"),
                                                   "enable_texture 0"};
        EXPECT_EQ(d.calls, expected);
    }
    // No layer is selected, so this first and only one decides.
    add_layer(*m, add_source(new texture_image(rgb_fixture)));
    recording_model_view_drawing d;
    m->set_gl_material(d, true);
    // Specular, shininess and emission stay as before; the diffuse colour turns white, and the
    // bind follows the enabling of texturing.
    const std::vector<std::string> expected = {set(specular, "0.5 0.25 0"), "set_shininess 12",
                                               set(emission, "0.5 1 2"), set(ambient_diffuse, "1 1 1"),
                                               "enable_texture 1", "bind_texture 7"};
    EXPECT_EQ(d.calls, expected);
}

} // namespace
} // namespace pelarn::test
