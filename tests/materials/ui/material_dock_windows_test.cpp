// Both dock windows side by side over one document with several materials, layers
// and sources, their thumbnails rendered by the real renderer: what the user sees
// when a document is open. Saves screenshots when PELARN_SHOT_DIR is set.
#include <wx/sizer.h>

#include "controls/property_panel_container.h"
#include "materials/proc_textures/check_texture.h"
#include "materials/proc_textures/dot_texture.h"
#include "materials/proc_textures/marble_texture.h"
#include "materials/proc_textures/wrinkled_texture.h"
#include "materials/texture.h"
#include "materials/ui/material_list_panel.h"
#include "materials/ui/material_property_panels.h"
#include "materials/ui/material_ui_test_fixture.h"
#include "materials/ui/normal_material_panel.h"
#include "materials/ui/proc_texture_panels.h"
#include "materials/ui/texture_source_list_panel.h"
#include "rendering/thumbnail_renderer.h"

namespace pelarn::test {
namespace {

class material_dock_windows_test : public material_ui_test {
protected:
    void SetUp() override
    {
        material_ui_test::SetUp();
        // Installed before the test adds its materials and sources, so that their thumbnails come
        // from the real renderer.
        thumbnail_renderer::install();
        frame->SetSize(wxSize(900, 760));
        materials_panel = new material_list_panel(frame);
        add_material_panels(*materials_panel);
        textures_panel = new texture_source_list_panel(frame);
        add_texture_source_panels(*textures_panel);
        auto* sizer = new wxBoxSizer(wxHORIZONTAL);
        sizer->Add(materials_panel, 1, wxEXPAND);
        sizer->Add(textures_panel, 1, wxEXPAND);
        frame->SetSizer(sizer);
        frame->Show();
        frame->Layout();
        pump_events();
        // A splitter may adjust a sash position set before it has its final size, so this waits
        // until the layout has run.
        materials_panel->SetSashPosition(200);
        textures_panel->SetSashPosition(200);
    }
    void TearDown() override
    {
        // The reverse of SetUp: the renderer stays installed while the base class cleans up.
        material_ui_test::TearDown();
        thumbnail_renderer::uninstall();
    }

    // Both are children of the frame, which destroys them; nothing here deletes them.
    material_list_panel* materials_panel = nullptr;
    texture_source_list_panel* textures_panel = nullptr;
};

TEST_F(material_dock_windows_test, show_the_documents_materials_and_sources)
{
    const struct {
        const char* name;
        color_t<float> color;
    } paints[] = {{"red", {0.9f, 0.1f, 0.1f}},     {"green", {0.1f, 0.8f, 0.2f}}, {"blue", {0.1f, 0.2f, 0.9f}},
                  {"gold", {0.9f, 0.7f, 0.1f}},    {"white", {1, 1, 1}},          {"grey", {0.4f, 0.4f, 0.4f}},
                  {"a very long material name", {0.6f, 0.2f, 0.7f}}};
    for (const auto& p : paints) {
        normal_material* m = add_material(p.name);
        // Keeps the colour out of the history; the scope ends with each round, so the next
        // add_material runs outside it.
        const history_suspend_scope quiet;
        m->set_diffuse_color(p.color);
    }
    add_source<check_texture>("tex1");
    add_source<dot_texture>("tex2");
    auto* marble = add_source<marble_texture>("tex3");
    add_source<wrinkled_texture>("tex4");
    // Index 3 is the fourth entry of paints; the cast holds because add_material made every entry
    // a normal_material.
    auto* gold = static_cast<normal_material*>(materials()[3]);
    {
        const history_suspend_scope quiet;
        // Picks the check and the marble source, so gold gets two layers, tex1 and tex3. Each
        // layer is in the document before it gets its source and before gold lists it.
        for (texture_source* s : {sources()[0], sources()[2]}) {
            auto* layer = new texture();
            layer->set_name(s->name());
            document::instance().add_data(layer);
            layer->set_source(s);
            gold->textures().push_back(layer);
        }
        gold->textures().select_only(gold->textures()[1]);
    }
    materials().select_only(gold);
    sources().select_only(marble);
    // Lets pending window events run before the cells and panes are read.
    pump_events(10);

    EXPECT_EQ(materials_panel->list_box()->cell_rects().size(), 7u);
    EXPECT_EQ(textures_panel->list_box()->cell_rects().size(), 4u);
    auto* material_panel = dynamic_cast<normal_material_panel*>(materials_panel->property_container()->current());
    ASSERT_NE(material_panel, nullptr);
    EXPECT_EQ(material_panel->target(), gold);
    EXPECT_EQ(material_panel->texture_list()->cell_rects().size(), 2u);
    // Marble is the selected source, so the pane must hold the marble panel and not that of
    // another kind.
    EXPECT_NE(dynamic_cast<marble_texture_panel*>(textures_panel->property_container()->current()), nullptr);
    const wxImage red_cell = materials_panel->list_box()->cell_bitmap(0).ConvertToImage();
    long red = 0, blue = 0;
    for (int y = 0; y < red_cell.GetHeight(); ++y)
        for (int x = 0; x < red_cell.GetWidth(); ++x) {
            red += red_cell.GetRed(x, y);
            blue += red_cell.GetBlue(x, y);
        }
    // A neutral pixel adds the same to both sums, so a grey or blank cell gives equal totals and
    // fails. The paint has 0.9 red against 0.1 blue, which leaves room for neutral pixels around
    // the sphere under the factor of two.
    EXPECT_GT(red, 2 * blue) << "a rendered red sphere";
    screenshot("material_and_texture_dock_windows");
}

} // namespace
} // namespace pelarn::test
