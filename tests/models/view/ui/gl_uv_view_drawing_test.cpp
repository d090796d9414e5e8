// The GL drawing context of the UV view on a real canvas: object ids, state changes
// inside an open primitive (which GL would drop), and the selection names of a
// picking pass.
#include "models/view/ui/gl_uv_view_drawing.h"

#include <vector>

#include <GL/gl.h>
#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/sizer.h>

#include "core/object.h"
#include "models/view/ui/uv_view_window.h"
#include "support/gui_test_helpers.h"
#include "support/test_helpers.h"

namespace pelarn {
namespace {

// Runs the drawing context against a live GL context and compares its answers with GL's own state.
// SetUp shows a frame holding the view, lets pending events run so the window exists, makes its
// context current and empties GL's error queue, so an error found later comes from the test's own
// calls. Each test then builds its own gl_uv_view_drawing on that view and drives it through
// begin, vertex and end before reading getters, GL state or selection records.
class gl_uv_view_drawing_test : public ::testing::Test {
protected:
    void SetUp() override
    {
        test::fail_on_wx_asserts();
        frame = new wxFrame(nullptr, wxID_ANY, "uv", wxDefaultPosition, wxSize(300, 300));
        view = new uv_view_window(frame);
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(view, 1, wxEXPAND);
        frame->SetSizer(sizer);
        frame->Show();
        frame->Layout();
        for (int i = 0; i < 20; ++i) wxYield();
        ASSERT_TRUE(view->make_current());
        while (glGetError() != GL_NO_ERROR) {
        }
    }
    void TearDown() override
    {
        frame->Destroy();
        for (int i = 0; i < 5; ++i) wxYield();
    }

    wxFrame* frame = nullptr;
    uv_view_window* view = nullptr;
};

TEST_F(gl_uv_view_drawing_test, gives_ids_from_one_that_stay_within_one_context)
{
    object a, b;
    gl_uv_view_drawing d(*view);
    EXPECT_EQ(d.object_id_of(nullptr), 0);
    EXPECT_EQ(d.object_id_of(&a), 1);
    EXPECT_EQ(d.object_id_of(&b), 2);
    EXPECT_EQ(d.object_id_of(&a), 1);
    EXPECT_EQ(d.object_of_id(2), &b);
    EXPECT_EQ(d.object_of_id(0), nullptr);
    EXPECT_THROW_MESSAGE(d.object_of_id(3), std::invalid_argument, "unknown object id");
    // Numbering starts again with each drawing: b was 2 in the first one and is 1 here, so an id
    // means nothing outside the drawing that gave it.
    gl_uv_view_drawing fresh(*view);
    EXPECT_EQ(fresh.object_id_of(&b), 1);
}

TEST_F(gl_uv_view_drawing_test, state_changes_inside_a_primitive_take_effect)
{
    gl_uv_view_drawing d(*view);
    d.apply_projection();
    d.reset();
    d.begin(uv_view_drawing::points);
    d.vertex(uv(0.5f, 0.5f));
    // Between glBegin and glEnd, GL refuses such calls with GL_INVALID_OPERATION and leaves its
    // state alone. The checks after end() therefore pass only if the drawing issues them outside
    // the open primitive, while primitive() still reports points to the caller.
    d.set_point_size(5.0f);
    d.set_line_width(3.0f);
    d.set_layer(2);
    d.enable_stencil_test(false);
    d.enable(GL_BLEND, false);
    d.vertex(uv(0.6f, 0.6f));
    EXPECT_EQ(d.primitive(), uv_view_drawing::points);
    d.end();
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    EXPECT_FLOAT_EQ(d.point_size(), 5.0f);
    EXPECT_FLOAT_EQ(d.line_width(), 3.0f);
    GLint reference = -1;
    glGetIntegerv(GL_STENCIL_REF, &reference);
    EXPECT_EQ(reference, 2);
    EXPECT_FALSE(d.is_enabled(GL_STENCIL_TEST));
    EXPECT_FALSE(d.is_enabled(GL_BLEND));
    // Reset brings back the state every drawing step starts from.
    d.set_pixel_mode(true);
    d.reset();
    EXPECT_FALSE(d.pixel_mode());
    EXPECT_TRUE(d.is_enabled(GL_STENCIL_TEST));
    EXPECT_FLOAT_EQ(d.point_size(), 1.0f);
    EXPECT_EQ(d.layer(), uv_view_drawing::default_layer);
}

TEST_F(gl_uv_view_drawing_test, a_picking_pass_names_each_point_layer_object_and_element)
{
    object mesh;
    const screen_point at = view->uv_to_pixel(uv(0.5f, 0.5f));
    gl_uv_view_drawing d(*view, at, 8);
    std::vector<GLuint> buffer(64);
    glViewport(0, 0, view->client_width(), view->client_height());
    d.apply_projection();
    // GL needs the selection buffer before it enters GL_SELECT; without one, glRenderMode raises
    // an error instead.
    glSelectBuffer(static_cast<GLsizei>(buffer.size()), buffer.data());
    glRenderMode(GL_SELECT);
    glInitNames();
    d.reset();
    d.set_layer(uv_view_drawing::point_layer);
    d.set_point_size(3.0f);
    d.begin(uv_view_drawing::points);
    d.set_drawn_object(&mesh, 7);
    d.vertex(uv(0.5f, 0.5f));
    d.set_drawn_object(&mesh, 8);
    d.vertex(uv(0.9f, 0.1f));  // far outside the pick square
    d.set_drawn_object(&mesh, 9);
    d.vertex(uv(0.5f, 0.5f));
    d.end();
    const int records = glRenderMode(GL_RENDER);
    ASSERT_EQ(records, 2);
    // A hit record is the name count, the minimum and maximum depth, then the names. With three
    // names it takes 6 entries: the first record fills 0 to 5, with layer, object id and element
    // at 3, 4 and 5, and the second starts at 6, so its element is at 6 + 5 = 11.
    EXPECT_EQ(buffer[0], 3u);
    EXPECT_EQ(buffer[3], static_cast<GLuint>(uv_view_drawing::point_layer));
    EXPECT_EQ(d.object_of_id(static_cast<int>(buffer[4])), &mesh);
    EXPECT_EQ(buffer[5], 7u);
    EXPECT_EQ(buffer[6], 3u);
    EXPECT_EQ(buffer[11], 9u);
}

} // namespace
} // namespace pelarn
