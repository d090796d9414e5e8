/*
 * Checks the external file dialog by its effects on a real document: a test adds a box, sets
 * options through the dialog's setters, calls apply_to_document and then looks at the models'
 * bounds, the face corners, the history and the modified flag. The dialog needs no showing for
 * this; only the Enter test runs it modally, with a timer playing the user. Document and history
 * are single instances shared by all the tests, so the fixture resets them around each one.
 * Options stay set on the dialog from one apply to the next, which several tests build on.
 */
#include "io/external/ui/external_file_dialog.h"

#include <stdexcept>

#include <functional>

#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/timer.h>
#include <wx/uiaction.h>

#include "controls/number_box.h"
#include "core/document.h"
#include "core/history.h"
#include "io/file_handler.h"
#include "models/bounding_box.h"
#include "models/model.h"
#include "models/root_model.h"
#include "models/polygon_mesh.h"
#include "models/polygon_mesh_elements.h"
#include "models/primitive_generator_factories.h"
#include "support/gui_test_helpers.h"

namespace pelarn {
namespace {

class external_file_dialog_test : public ::testing::Test {
protected:
    // The history outlives each test and may have been suspended more than once, so it is resumed
    // until it records again; the test that expects recorded steps depends on it.
    void SetUp() override
    {
        test::fail_on_wx_asserts();
        while (history::instance().is_suspended()) history::instance().resume();
        document::instance().init();
        frame_ = new wxFrame(nullptr, wxID_ANY, "external", wxDefaultPosition, wxSize(300, 300));
        frame_->Show();
        dialog_ = new external_file_dialog(frame_);
    }
    void TearDown() override
    {
        // Destroy on a top-level window only queues it for deletion, so events are pumped
        // afterwards to let that happen before the next test opens its own windows.
        dialog_->Destroy();
        frame_->Destroy();
        test::pump_events();
        document::instance().init();
        history::instance().clear();
    }

    // A box from (0, 0, 0) to size, placed under the root.
    polygon_mesh* add_box(const vector& size)
    {
        polygon_mesh* mesh = new_box_mesh(vector(0, 0, 0), size, 1, 1, 1).release();
        document::instance().add_data(mesh);
        model::root()->add_child(mesh);
        // These bounds take in every model, so the box lands at the origin only if it is alone in
        // the document: call init before adding another.
        const bounding_box b = bounding_box_of_models();
        // Whatever corner the generator starts from, the tests want the box at the origin.
        matrix shift;
        // Moving by the negated minimum brings that corner to zero: one at (-5, -10, -15) is moved
        // by (5, 10, 15).
        shift.translate(vector(-b.min_x, -b.min_y, -b.min_z));
        mesh->set_globalization_matrix(shift * mesh->globalization_matrix());
        return mesh;
    }

    static void expect_box(const bounding_box& b, const vector& lo, const vector& hi)
    {
        EXPECT_NEAR(b.min_x, lo.x, 1e-3f);
        EXPECT_NEAR(b.min_y, lo.y, 1e-3f);
        EXPECT_NEAR(b.min_z, lo.z, 1e-3f);
        EXPECT_NEAR(b.max_x, hi.x, 1e-3f);
        EXPECT_NEAR(b.max_y, hi.y, 1e-3f);
        EXPECT_NEAR(b.max_z, hi.z, 1e-3f);
    }

    // Both windows are freed through Destroy in TearDown, never by delete.
    wxFrame* frame_ = nullptr;
    external_file_dialog* dialog_ = nullptr;
};

// The automatic scale is 2000 over the shown size: 2000 / 0.5 = 4000 and 2000 / 250 = 8. An extent
// of 0.004 shows as 0.00, and the scale is then 1 instead of a division by zero.
TEST_F(external_file_dialog_test, shows_the_largest_extent_and_scales_it_to_2000)
{
    struct size_case {
        float extent;
        float shown;
        float automatic_scale;
    };
    // The scale comes from the size as shown with two decimals.
    for (const size_case c : {size_case{0.5f, 0.5f, 4000.0f}, size_case{0.004f, 0.0f, 1.0f},
                              size_case{250.0f, 250.0f, 8.0f}}) {
        // Without a fresh document the 0.5 box of the first round would still be the largest when
        // 0.004 is measured.
        document::instance().init();
        add_box(vector(c.extent / 2, c.extent, c.extent / 4));
        dialog_->show_scene_size();
        EXPECT_NEAR(dialog_->size(), c.shown, 1e-4f) << c.extent;
        dialog_->scale_automatically();
        EXPECT_NEAR(dialog_->scale(), c.automatic_scale, 1e-2f) << c.extent;
    }
}

TEST_F(external_file_dialog_test, moving_to_the_centre_then_scaling_acts_about_the_origin)
{
    add_box(vector(10, 20, 30));
    expect_box(bounding_box_of_models(), vector(0, 0, 0), vector(10, 20, 30));
    dialog_->set_move_to_center(true);
    dialog_->apply_to_document();
    expect_box(bounding_box_of_models(), vector(-5, -10, -15), vector(5, 10, 15));

    document::instance().init();
    add_box(vector(10, 20, 30));
    // Centring is still on from above, so 0..10 becomes -5..5 and then -10..10. Scaling first and
    // then moving by the unscaled centre would give -5..15.
    dialog_->set_scale(2.0f);
    dialog_->apply_to_document();
    expect_box(bounding_box_of_models(), vector(-10, -20, -30), vector(10, 20, 30));
}

TEST_F(external_file_dialog_test, applying_starts_the_document_afresh_even_with_nothing_to_change)
{
    add_box(vector(1, 1, 1));
    document::instance().set_modified(true);
    // With no step recorded beforehand, a count of 0 after applying would prove nothing.
    ASSERT_GT(history::instance().count(), 0);
    dialog_->apply_to_document();
    EXPECT_EQ(history::instance().count(), 0);
    EXPECT_FALSE(document::instance().is_modified());
}

TEST_F(external_file_dialog_test, reversing_faces_twice_restores_the_corner_order)
{
    polygon_mesh* mesh = add_box(vector(1, 2, 3));
    // A copy, because applying changes the mesh's own faces in place.
    const std::vector<face> before = mesh->faces();
    dialog_->set_reverse_faces(true);
    dialog_->apply_to_document();
    ASSERT_EQ(mesh->faces().size(), before.size());
    const face& once = mesh->faces()[0];
    EXPECT_EQ(once.vertex_indices[0], before[0].vertex_indices[2]);
    EXPECT_EQ(once.vertex_indices[2], before[0].vertex_indices[0]);
    EXPECT_EQ(once.vertex_indices[1], before[0].vertex_indices[1]);
    // The option is still set, so this second apply reverses the faces again; the checks on the
    // single reversal have to come before it.
    dialog_->apply_to_document();
    for (std::size_t i = 0; i < before.size(); ++i) {
        for (int k = 0; k < before[i].angle_count; ++k)
            EXPECT_EQ(mesh->faces()[i].vertex_indices[k], before[i].vertex_indices[k]);
    }
}

TEST_F(external_file_dialog_test, a_scale_of_zero_is_refused_and_changes_nothing)
{
    polygon_mesh* mesh = add_box(vector(1, 1, 1));
    const std::vector<face> before = mesh->faces();
    const matrix root_before = model::root()->globalization_matrix();
    document::instance().set_modified(true);
    const int steps = history::instance().count();
    dialog_->set_scale(0.0f);
    // A second, valid change is asked for as well, so that the unchanged corners below show the
    // scale is refused before any of the work is done.
    dialog_->set_reverse_faces(true);
    EXPECT_THROW(dialog_->apply_to_document(), std::invalid_argument);
    EXPECT_EQ(model::root()->globalization_matrix(), root_before);
    EXPECT_EQ(mesh->faces()[0].vertex_indices[0], before[0].vertex_indices[0]);
    // A successful apply would have emptied the history and cleared the modified flag, so both
    // must be as they were.
    EXPECT_EQ(history::instance().count(), steps);
    EXPECT_TRUE(document::instance().is_modified());
}

// Reads nothing: only its file type matters here.
class typed_file_handler : public file_handler {
public:
    explicit typed_file_handler(std::string type) : type_(std::move(type)) {}
    std::string file_type() const override { return type_; }
    std::string file_type_for_user() const override { return type_; }
    bool load_supported() const override { return true; }
    bool save_supported() const override { return true; }
    void save(const std::string&) override {}
    void load(const std::string&, bool) override {}

private:
    std::string type_;
};

// Enter presses OK: from the field the dialog opens with, and from the scale's
// field after a number is typed there.
TEST_F(external_file_dialog_test, enter_presses_ok_from_any_field)
{
    number_box* scale_field = nullptr;
    // Walks the whole window tree, held in a std::function so that it can call itself. Read-only
    // number boxes are skipped, and the last editable one visited wins, so the dialog must have
    // just one for this to be the scale's.
    const std::function<void(wxWindow&)> find = [&](wxWindow& w) {
        for (wxWindow* child : w.GetChildren()) {
            auto* field = dynamic_cast<number_box*>(child);
            if (field && field->IsEditable()) scale_field = field;
            find(*child);
        }
    };
    find(*dialog_);
    ASSERT_NE(scale_field, nullptr);
    for (const bool in_scale_field : {false, true}) {
        SCOPED_TRACE(in_scale_field ? "in the scale field" : "where the dialog opens");
        wxUIActionSimulator hand;
        int ticks = 0;
        wxTimer steps;
        // ShowModal blocks in its own event loop, so the input has to come from a timer. Ticks
        // count only once the dialog is on screen, 20 ms apart: focus at about 100 ms, typing at
        // 200, Enter at 400. The gaps let each event be handled before the next.
        steps.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
            if (!dialog_->IsShownOnScreen()) return;
            ++ticks;
            // Without a window manager the keys go to the window under the pointer.
            if (ticks == 1) hand.MouseMove(dialog_->GetScreenRect().GetTopLeft() + wxPoint(5, 5));
            if (ticks == 5 && in_scale_field) scale_field->SetFocus();
            if (ticks == 10 && in_scale_field) hand.Text("3");
            if (ticks == 20) hand.Char(WXK_RETURN);
            // Enter did nothing: the test ends the dialog itself.
            if (ticks == 150) dialog_->EndModal(wxID_CANCEL);
        });
        steps.Start(20);
        // If Enter fails, the timer's cancel comes back here after about 3 seconds, as a failed
        // check instead of a hang.
        EXPECT_EQ(dialog_->ShowModal(), wxID_OK);
        steps.Stop();
    }
}

// The extension decides, whatever its case: both types have a handler, yet only xyz counts as
// external. The test creates no files at these paths.
TEST_F(external_file_dialog_test, only_files_of_another_format_are_external)
{
    typed_file_handler native("pelarn");
    typed_file_handler other("xyz");
    // The document is given pointers to these locals, so they are removed before the test returns.
    // The checks between are EXPECTs, which carry on after a failure; an ASSERT would skip the
    // removal.
    document::instance().add_file_handler(&native);
    document::instance().add_file_handler(&other);
    EXPECT_FALSE(is_external_file("/tmp/scene.pelarn"));
    EXPECT_FALSE(is_external_file("/tmp/SCENE.PELARN"));
    EXPECT_TRUE(is_external_file("/tmp/model.XYZ"));
    document::instance().remove_file_handler(&other);
    document::instance().remove_file_handler(&native);
}

} // namespace
} // namespace pelarn
