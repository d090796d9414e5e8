#include "controls/image_file_dialog.h"

#include <filesystem>
#include <functional>
#include <ostream>

#include <wx/button.h>
#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/modalhook.h>
#include <wx/msgdlg.h>
#include <wx/scopeguard.h>

#include "controls/controls_test_fixture.h"
#include "controls/jpeg_quality_dialog.h"
#include "controls/number_box.h"
#include "controls/slider_number_box.h"

namespace pelarn {
namespace {

// The folder the dialogs show. A file chooser watches its folder and sorts its list
// again at every change there; in /tmp, where tests running beside these make and
// remove files all the time, it can stay busy for as long as they run. The folder
// goes when the program ends.
wxString dialog_folder()
{
    static const struct owned_folder {
        std::string path = test::make_temp_dir("image_file_dialog");
        ~owned_folder()
        {
            std::error_code ignored;
            std::filesystem::remove_all(path, ignored);
        }
    } folder;
    return wxString::FromUTF8(folder.path);
}

// A file of that folder.
wxString in_dialog_folder(const wxString& name) { return dialog_folder() + wxT("/") + name; }

// Answers the modal dialogs of one test: the file dialog picks `path` and returns OK;
// the quality dialog gets `answer_quality`, which returns the button (or wxID_NONE
// to let the dialog run for real).
class dialog_answerer : public wxModalDialogHook {
public:
    dialog_answerer(wxString path, std::function<int(jpeg_quality_dialog&)> answer_quality, int filter = 0)
        : path_(std::move(path)), answer_quality_(std::move(answer_quality)), filter_(filter)
    {
        Register();
    }
    ~dialog_answerer() override { Unregister(); }

    int file_dialogs = 0;
    int quality_dialogs = 0;
    int questions = 0;
    int question_answer = wxID_NO;

protected:
    int Enter(wxDialog* dialog) override
    {
        if (auto* quality = dynamic_cast<jpeg_quality_dialog*>(dialog)) {
            ++quality_dialogs;
            return answer_quality_(*quality);
        }
        if (auto* files = dynamic_cast<wxFileDialog*>(dialog)) {
            ++file_dialogs;
            files->SetFilterIndex(filter_);
            files->SetPath(path_);
            // The chooser takes the folder in the background; only a save
            // dialog reports a path before the user picked one.
            if (files->HasFdFlag(wxFD_SAVE))
                test::pump_until([files, this] { return files->GetPath() == path_; }, 2000);
            return wxID_OK;
        }
        if (dynamic_cast<wxMessageDialog*>(dialog)) {
            ++questions;
            return question_answer;
        }
        ADD_FAILURE() << "unexpected dialog";
        return wxID_CANCEL;
    }
    void Exit(wxDialog*) override {}

private:
    wxString path_;
    std::function<int(jpeg_quality_dialog&)> answer_quality_;
    int filter_;
};

// Types a text into the quality dialog's number field, as the user would.
void type_quality(jpeg_quality_dialog& dialog, const wxString& text)
{
    auto* field = dynamic_cast<number_box*>(dialog.FindWindow(wxT("text")));
    ASSERT_NE(field, nullptr);
    field->ChangeValue(text);
}

int answer_75(jpeg_quality_dialog& dialog)
{
    type_quality(dialog, wxT("75"));
    return wxID_OK;
}

struct save_case {
    const char* file;
    long style;
    bool asks;
};
void PrintTo(const save_case& c, std::ostream* os)
{
    *os << c.file << ((c.style & wxFD_SAVE) ? " saved" : " opened");
}

class image_file_dialog_test : public test::controls_test,
                               public ::testing::WithParamInterface<save_case> {};

TEST_P(image_file_dialog_test, asks_for_quality_only_when_saving_jpeg)
{
    dialog_answerer answer(in_dialog_folder(GetParam().file), answer_75);
    image_file_dialog dialog(frame, wxT("Save"), dialog_folder(), wxEmptyString,
                             wxT("*.*"), GetParam().style);
    EXPECT_EQ(dialog.ShowModal(), wxID_OK);
    EXPECT_EQ(answer.file_dialogs, 1);
    EXPECT_EQ(answer.quality_dialogs, GetParam().asks ? 1 : 0);
    EXPECT_EQ(dialog.has_jpeg_quality(), GetParam().asks);
    EXPECT_EQ(dialog.jpeg_quality(), GetParam().asks ? 75 : -1);
}

INSTANTIATE_TEST_SUITE_P(names, image_file_dialog_test, ::testing::Values(
    save_case{"render.JPG", wxFD_SAVE, true},
    save_case{"render.jpeg", wxFD_SAVE | wxFD_OVERWRITE_PROMPT, true},
    save_case{"render.jpe", wxFD_SAVE, true},
    save_case{"render.png", wxFD_SAVE, false},
    save_case{"render.jpg", wxFD_OPEN, false},
    save_case{"jpg", wxFD_SAVE, false}));

// The save dialogs' type list, as the image save commands give it.
const wxChar* const image_types =
    wxT("BITMAP (*.bmp)|*.bmp|JEPG (*.jpg;*.jpeg;*.jpe)|*.jpg;*.jpeg;*.jpe|PNG (*.png)|*.png|All files (*.*)|*.*");

struct typed_name_case {
    const char* typed;
    int filter;
    const char* saved;
    bool asks_quality;
};
void PrintTo(const typed_name_case& c, std::ostream* os) { *os << c.typed << " as type " << c.filter; }

class typed_name_test : public test::controls_test, public ::testing::WithParamInterface<typed_name_case> {};

// The toolkit leaves a typed name as it was typed; the type chosen in the list
// decides the extension of a name that has none.
TEST_P(typed_name_test, a_save_writes_the_chosen_type)
{
    const typed_name_case& c = GetParam();
    dialog_answerer answer(in_dialog_folder(c.typed), answer_75, c.filter);
    image_file_dialog dialog(frame, wxT("Save"), dialog_folder(), wxEmptyString, image_types, wxFD_SAVE);
    EXPECT_EQ(dialog.ShowModal(), wxID_OK);
    EXPECT_EQ(dialog.GetPath(), in_dialog_folder(c.saved));
    EXPECT_EQ(answer.quality_dialogs, c.asks_quality ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(names, typed_name_test, ::testing::Values(
    typed_name_case{"render", 1, "render.jpg", true},
    typed_name_case{"render", 2, "render.png", false},
    typed_name_case{"render.v2", 0, "render.v2", false},
    typed_name_case{"render.PNG", 1, "render.PNG", false},
    typed_name_case{"render", 3, "render", false}));

// The toolkit asked about replacing "render"; "render.png" is another file.
TEST_F(typed_name_test, replacing_the_completed_name_is_asked_first)
{
    const wxString existing = wxFileName::CreateTempFileName(in_dialog_folder(wxT("pelarn-typed")));
    wxON_BLOCK_EXIT1(wxRemoveFile, existing + wxT(".png"));
    ASSERT_TRUE(wxRenameFile(existing, existing + wxT(".png")));
    for (const int answer_button : {wxID_NO, wxID_YES}) {
        dialog_answerer answer(existing, answer_75, 2);
        answer.question_answer = answer_button;
        image_file_dialog dialog(frame, wxT("Save"), dialog_folder(), wxEmptyString, image_types,
                                 wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
        EXPECT_EQ(dialog.ShowModal(), answer_button == wxID_YES ? wxID_OK : wxID_CANCEL);
        EXPECT_EQ(answer.questions, 1);
    }
}

class quality_question_test : public test::controls_test {};

TEST_F(quality_question_test, cancelling_the_quality_cancels_the_save)
{
    dialog_answerer answer(in_dialog_folder(wxT("a.jpg")), [](jpeg_quality_dialog&) { return wxID_CANCEL; });
    image_file_dialog dialog(frame, wxT("Save"), dialog_folder(), wxEmptyString, wxT("*.*"), wxFD_SAVE);
    EXPECT_EQ(dialog.ShowModal(), wxID_CANCEL);
    EXPECT_FALSE(dialog.has_jpeg_quality());
    EXPECT_EQ(dialog.jpeg_quality(), -1);
}

TEST_F(quality_question_test, starts_at_80_in_the_range_0_to_100)
{
    jpeg_quality_dialog dialog(frame);
    auto* box = dynamic_cast<slider_number_box*>(dialog.FindWindow(wxT("slider_number_box")));
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(dialog.quality(), 80);
    EXPECT_EQ(box->precision(), 0);
    EXPECT_EQ(box->slider_min(), 0.0f);
    EXPECT_EQ(box->slider_max(), 100.0f);
    EXPECT_EQ(dialog.GetTitle(), wxT("JPEG quality setting"));
    EXPECT_EQ(dialog.GetName(), wxT("dialog"));
}

TEST_F(quality_question_test, ok_stays_open_out_of_range_and_truncates_in_range)
{
    std::vector<bool> open_after_ok;
    dialog_answerer answer(in_dialog_folder(wxT("a.jpg")), [&](jpeg_quality_dialog& quality) {
        // Let the dialog run, and press its buttons from inside its own loop.
        quality.CallAfter([&quality, &open_after_ok] {
            auto press_ok = [&quality] {
                wxWindow* ok = quality.FindWindow(wxID_OK);
                wxCommandEvent click(wxEVT_BUTTON, wxID_OK);
                click.SetEventObject(ok);
                ok->ProcessWindowEvent(click);
            };
            type_quality(quality, wxT("150"));
            press_ok();
            open_after_ok.push_back(quality.IsModal());
            type_quality(quality, wxT("-1"));
            press_ok();
            open_after_ok.push_back(quality.IsModal());
            type_quality(quality, wxT("75.9"));
            press_ok();
        });
        return wxID_NONE;
    });
    image_file_dialog dialog(frame, wxT("Save"), dialog_folder(), wxEmptyString, wxT("*.*"), wxFD_SAVE);
    EXPECT_EQ(dialog.ShowModal(), wxID_OK);
    EXPECT_EQ(open_after_ok, (std::vector<bool>{true, true}));
    EXPECT_EQ(dialog.jpeg_quality(), 75);
}

} // namespace
} // namespace pelarn
