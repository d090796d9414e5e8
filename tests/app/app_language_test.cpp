/*
 * Checks the way from a stored code to translated texts: choose_language picks a code from the
 * configuration or a callback, apply_language puts it into effect and stores it, and
 * toolkit_language maps it to a wxWidgets language. Each test that needs a configuration builds
 * its own, so no case sees a code another one stored.
 */
#include "app/app_language.h"

#include <functional>

#include <gtest/gtest.h>
#include <wx/intl.h>

#include "core/pelarn_config.h"

namespace pelarn {
namespace {

struct language_case {
    const char* name;
    bool stored;
    int stored_code;
    int answer;  // 0: nobody to ask
    int expected;
    bool asked;
};

void PrintTo(const language_case& c, std::ostream* out)
{
    *out << c.name;
}

class choose_language_test : public ::testing::TestWithParam<language_case> {};

TEST_P(choose_language_test, prefers_the_stored_language_and_asks_only_without_one)
{
    const language_case& c = GetParam();
    pelarn_config config("");
    if (c.stored) config.set_int("locale", c.stored_code);
    bool asked = false;
    // Stays empty when the answer is 0. Calling an empty std::function throws, so these cases also
    // fail if choose_language asks without checking that there is somebody to ask.
    std::function<int()> ask;
    if (c.answer != 0) {
        ask = [&asked, &c] {
            asked = true;
            return c.answer;
        };
    }
    EXPECT_EQ(choose_language(config, ask), c.expected);
    EXPECT_EQ(asked, c.asked);
}

// The cases with a stored language give the other language as the answer, so a needless question
// would show in the result as well as in the asked flag.
INSTANTIATE_TEST_SUITE_P(
    cases, choose_language_test,
    ::testing::Values(
        language_case{"stored_japanese", true, language_japanese, language_english, language_japanese, false},
        language_case{"stored_english", true, language_english, language_japanese, language_english, false},
        language_case{"stored_unknown_code", true, 42, 0, language_english, false},
        language_case{"answered_japanese", false, 0, language_japanese, language_japanese, true},
        language_case{"answered_english", false, 0, language_english, language_english, true},
        language_case{"nobody_to_ask", false, 0, 0, language_english, false}),
    [](const ::testing::TestParamInfo<language_case>& info) { return std::string(info.param.name); });

TEST(apply_language_test, stores_the_code_of_the_language_in_effect)
{
    for (int code : {language_japanese, language_english}) {
        pelarn_config config("");
        // Made anew in each pass: its destructor puts the previous locale back, so the Japanese
        // pass leaves nothing behind for the English one.
        wxLocale locale;
        EXPECT_EQ(apply_language(locale, code, config), code);
        EXPECT_EQ(config.get_int("locale", 0), code);
    }
}

// The catalog that the build compiles into the resource folder is the one the program
// loads: with Japanese chosen, menu labels, dock window titles, table texts and format
// strings read Japanese; with English they stay as written.
TEST(apply_language_test, loads_the_shipped_catalog_for_japanese_only)
{
    struct shown_text {
        const char* english;
        const char* japanese;
    };
    const shown_text texts[] = {
        {"&File", u8"ファイル(&F)"},
        {"Model view", u8"モデルビュー"},
        {"New polygon mesh", u8"新規ポリゴンメッシュ"},
    };
    for (int code : {language_japanese, language_english}) {
        SCOPED_TRACE(code);
        pelarn_config config("");
        wxLocale locale;
        apply_language(locale, code, config);
        for (const shown_text& t : texts) {
            // wxGetTranslation returns its argument when no catalog has a translation, so in
            // English the expected text is the key itself.
            const wxString expected = wxString::FromUTF8(code == language_japanese ? t.japanese : t.english);
            EXPECT_EQ(wxGetTranslation(t.english), expected) << t.english;
        }
        // The format string is translated before it is filled in, so "disk full" stays as it is in
        // both languages.
        const wxString error = wxString::Format(_("Error:\n%s"), "disk full");
        EXPECT_EQ(error, code == language_japanese ? wxString::FromUTF8(u8"エラー:\ndisk full")
                                                   : wxString("Error:\ndisk full"));
    }
}

TEST(apply_language_test, maps_the_stored_codes_to_the_toolkit_languages)
{
    EXPECT_EQ(toolkit_language(language_english), wxLANGUAGE_ENGLISH);
    EXPECT_EQ(toolkit_language(language_japanese), wxLANGUAGE_JAPANESE);
    EXPECT_EQ(toolkit_language(42), wxLANGUAGE_ENGLISH);
}

} // namespace
} // namespace pelarn
