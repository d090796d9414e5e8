#include "app/ui/language_question.h"

#include <memory>

#include <wx/choicdlg.h>
#include <wx/intl.h>
#include <wx/log.h>

#include "app/app_language.h"
#include "controls/choice_dialog.h"

namespace pelarn {

namespace {

const char* const catalog_name = "pelarn";
// The list of choices; the dialog takes the size its contents need around it.
constexpr int question_width = 200;
constexpr int question_height = 150;

// The toolkit's single-choice dialog sizes itself before its list knows its real
// minimum and comes out too small (the buttons on the bottom edge): the list gets a
// fixed size and the dialog is fitted around it.
class language_dialog : public single_choice_dialog {
public:
    language_dialog(const wxString& message, const wxString& caption, const wxArrayString& choices)
        : single_choice_dialog(nullptr, message, caption, choices)
    {
        m_listbox->SetMinSize(wxSize(question_width, question_height));
        GetSizer()->SetSizeHints(this);
        Fit();
        Centre(wxBOTH);
    }
};

} // namespace

int ask_language()
{
    // Lives only while the question is shown, so that a Japanese system shows it in
    // Japanese before any language is chosen.
    std::unique_ptr<wxLocale> question_locale;
    if (wxLocale::GetSystemLanguage() == wxLANGUAGE_JAPANESE) {
        wxLogNull quiet;
        question_locale = std::make_unique<wxLocale>();
        question_locale->Init(wxLANGUAGE_JAPANESE, wxLOCALE_LOAD_DEFAULT);
        question_locale->AddCatalog(catalog_name);
    }
    const wxString japanese = _("Japanese");
    wxArrayString choices;
    choices.Add(japanese);
    choices.Add(_("English"));
    language_dialog dialog(_("Please choose language:"), _("Language"), choices);
    // A cancelled question gives no text, which is not Japanese.
    const wxString answer = dialog.ShowModal() == wxID_OK ? dialog.GetStringSelection() : wxString();
    return answer == japanese ? language_japanese : language_english;
}

} // namespace pelarn
