/*
 * Drives one document_frame over the process-wide document: a fresh document, then a save that
 * gives it a name, then a close that empties it. The document outlives the frame, so the test puts
 * it back itself.
 */
#include "app/ui/document_frame.h"

#include <filesystem>

#include <gtest/gtest.h>
#include <wx/toplevel.h>

#include "core/document.h"
#include "io/pelarn_file_handler.h"
#include "models/group_model.h"
#include "models/model.h"
#include "models/root_model.h"
#include "support/gui_test_helpers.h"
#include "support/test_helpers.h"

namespace pelarn {
namespace {

TEST(document_frame_test, shows_the_document_file_name_and_closing_it_empties_the_document)
{
    test::fail_on_wx_asserts();
    const std::string folder = test::make_temp_dir("pelarn-frame-test");
    document& d = document::instance();
    d.add_file_handler(new pelarn_file_handler);
    d.init();

    auto* frame = new document_frame();
    frame->Show();
    EXPECT_EQ(frame->GetTitle(), wxString("pelarn"));
    EXPECT_EQ(frame->shown_file_name(), wxString("(new document)"));

    // In toolkit labels a lone ampersand marks a shortcut letter and vanishes, so this name shows
    // whether the path appears unchanged.
    const std::string path = folder + "/shown & told.pelarn";
    d.save(path);
    EXPECT_EQ(frame->shown_file_name(), wxString::FromUTF8(path));

    auto* group = new group_model();
    d.add_data(group);
    model::root()->add_child(group);
    frame->Close();
    // A top-level window is deleted later, from the event loop; Find only compares addresses, so
    // the old pointer is fine here.
    EXPECT_TRUE(test::pump_until([frame] { return !wxTopLevelWindows.Find(frame); }));
    EXPECT_TRUE(d.data_list().empty());
    EXPECT_EQ(d.filename(), path);  // the document is emptied, not started anew

    d.init();
    std::filesystem::remove_all(folder);
}

} // namespace
} // namespace pelarn
