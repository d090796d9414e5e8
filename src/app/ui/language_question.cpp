#include "app/ui/language_question.h"

#include <memory>

#include <wx/choicdlg.h>
#include <wx/intl.h>
#include <wx/log.h>

#include "app/app_language.h"

namespace pelarn {

namespace {

const char* const catalog_name = "pelarn";
constexpr int question_width = 200;
constexpr int question_height = 150;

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
    const wxString choices[] = {japanese, _("English")};
    const wxString answer = wxGetSingleChoice(_("Please choose language:"), _("Language"), 2, choices, nullptr,
                                              wxDefaultCoord, wxDefaultCoord, true, question_width, question_height);
    return answer == japanese ? language_japanese : language_english;
}

} // namespace pelarn
