#include "app/ui/language_question.h"

#include <dlfcn.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <wx/choicdlg.h>
#include <wx/listbox.h>
#include <wx/intl.h>
#include <wx/modalhook.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>

#include "app/app_language.h"
#include "core/pelarn_config.h"
#include "support/gui_test_helpers.h"

namespace pelarn {
namespace {

// Answers the language question as a user would: picks a choice (or none) in the
// shown dialog and presses OK (or Cancel).
class answer_language_question : public wxModalDialogHook {
public:
    // A selection of -1 cancels.
    explicit answer_language_question(int selection) : selection_(selection) { Register(); }
    ~answer_language_question() override { Unregister(); }

    wxString title;
    wxArrayString choices;
    // The dialog's client area and what its contents need; the list's size.
    wxSize client;
    wxSize needed;
    wxSize list_size;

protected:
    int Enter(wxDialog* dialog) override
    {
        dialog->CallAfter([this, dialog] {
            title = dialog->GetTitle();
            client = dialog->GetClientSize();
            needed = dialog->GetSizer()->GetMinSize();
            for (wxWindow* child : dialog->GetChildren()) {
                if (auto* list = dynamic_cast<wxListBox*>(child)) {
                    list_size = list->GetSize();
                    choices = list->GetStrings();
                    if (selection_ >= 0) list->SetSelection(selection_);
                }
            }
            wxCommandEvent press(wxEVT_BUTTON, selection_ >= 0 ? wxID_OK : wxID_CANCEL);
            press.SetEventObject(dialog);
            dialog->ProcessWindowEvent(press);
        });
        return wxID_NONE;
    }
    void Exit(wxDialog*) override {}

private:
    int selection_;
};

struct answer_case {
    const char* name;
    int selection;
    int language;
};

void PrintTo(const answer_case& c, std::ostream* out)
{
    *out << c.name;
}

class language_question_test : public ::testing::TestWithParam<answer_case> {
protected:
    void SetUp() override { test::fail_on_wx_asserts(); }
};

TEST_P(language_question_test, gives_the_language_of_the_answer)
{
    answer_language_question answer(GetParam().selection);
    EXPECT_EQ(ask_language(), GetParam().language);
    EXPECT_EQ(answer.title, wxString("Language"));
    // Nothing is cut off, and the list has the room the question asks for.
    EXPECT_GE(answer.client.x, answer.needed.x);
    EXPECT_GE(answer.client.y, answer.needed.y);
    EXPECT_GE(answer.list_size.x, 200);
    EXPECT_GE(answer.list_size.y, 150);
    wxArrayString expected;
    expected.Add("Japanese");
    expected.Add("English");
    EXPECT_EQ(answer.choices, expected);
}

INSTANTIATE_TEST_SUITE_P(answers, language_question_test,
                         ::testing::Values(answer_case{"japanese", 0, language_japanese},
                                           answer_case{"english", 1, language_english},
                                           answer_case{"cancelled", -1, language_english}),
                         [](const ::testing::TestParamInfo<answer_case>& info) { return std::string(info.param.name); });

// The toolkit's native message box, read through the toolkit's own calls (found in
// the libraries the program has loaded): the labels its Yes, No and Cancel buttons
// show, in that order; then the box is answered with Cancel.
class native_message_box_reader {
public:
    native_message_box_reader()
    {
        resolve(list_toplevels_, "gtk_window_list_toplevels");
        resolve(list_free_, "g_list_free");
        resolve(type_name_, "g_type_name_from_instance");
        resolve(is_visible_, "gtk_widget_get_visible");
        resolve(button_for_, "gtk_dialog_get_widget_for_response");
        resolve(button_label_, "gtk_button_get_label");
        resolve(stock_lookup_, "gtk_stock_lookup");
        resolve(respond_, "gtk_dialog_response");
    }

    bool ready() const { return respond_ != nullptr; }

    // Looks again at every idle time until a box is up.
    void read_when_shown(std::vector<std::string>& labels)
    {
        if (!read(labels)) wxTheApp->CallAfter([this, &labels] { read_when_shown(labels); });
    }

private:
    struct list_node {
        void* data;
        list_node* next;
        list_node* prev;
    };
    struct stock_item {
        char* stock_id;
        char* label;
        int modifier;
        unsigned keyval;
        char* translation_domain;
    };
    enum { response_cancel = -6, response_yes = -8, response_no = -9 };

    template <class F>
    static void resolve(F& f, const char* name)
    {
        f = reinterpret_cast<F>(dlsym(RTLD_DEFAULT, name));
    }

    bool read(std::vector<std::string>& labels)
    {
        list_node* all = list_toplevels_();
        void* box = nullptr;
        for (list_node* n = all; n; n = n->next)
            if (std::string(type_name_(n->data)) == "GtkMessageDialog" && is_visible_(n->data)) box = n->data;
        list_free_(all);
        if (!box) return false;
        for (int response : {response_yes, response_no, response_cancel}) {
            void* button = button_for_(box, response);
            const char* label = button ? button_label_(button) : nullptr;
            // A stock button names its stock item; the item holds the text shown.
            stock_item item{};
            if (label && stock_lookup_(label, &item)) label = item.label;
            labels.push_back(label ? label : "");
        }
        respond_(box, response_cancel);
        return true;
    }

    list_node* (*list_toplevels_)() = nullptr;
    void (*list_free_)(list_node*) = nullptr;
    const char* (*type_name_)(void*) = nullptr;
    int (*is_visible_)(void*) = nullptr;
    void* (*button_for_)(void*, int) = nullptr;
    const char* (*button_label_)(void*) = nullptr;
    int (*stock_lookup_)(const char*, stock_item*) = nullptr;
    void (*respond_)(void*, int) = nullptr;
};

// The save question's buttons are the toolkit's: they follow the chosen language,
// though the system has no Japanese locale installed.
TEST(toolkit_language_test, the_save_questions_buttons_speak_the_chosen_language)
{
    test::fail_on_wx_asserts();
    native_message_box_reader reader;
    ASSERT_TRUE(reader.ready());
    struct language_buttons {
        int code;
        std::vector<std::string> labels;
    };
    // English last: the process goes on in English.
    const language_buttons cases[] = {
        {language_japanese, {u8"はい(_Y)", u8"いいえ(_N)", u8"キャンセル(_C)"}},
        {language_english, {"_Yes", "_No", "_Cancel"}},
    };
    for (const language_buttons& c : cases) {
        SCOPED_TRACE(c.code);
        pelarn_config config("");
        wxLocale locale;
        apply_language(locale, c.code, config);
        std::vector<std::string> labels;
        reader.read_when_shown(labels);
        const int answer = wxMessageBox(_("Do you want to save your change to this document?"), _("Confirmation"),
                                        wxYES_NO | wxCANCEL | wxICON_QUESTION, nullptr);
        EXPECT_EQ(answer, wxCANCEL);
        EXPECT_EQ(labels, c.labels);
    }
}

} // namespace
} // namespace pelarn
