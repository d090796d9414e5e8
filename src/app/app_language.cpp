#include "app/app_language.h"

#include <clocale>
#include <cstdlib>
#include <cstring>

#include <wx/intl.h>
#include <wx/log.h>

#include "core/app_directories.h"
#include "core/pelarn_config.h"
#include "util/string_functions.h"

namespace pelarn {

namespace {

const char* const language_key = "locale";
const char* const catalog_name = "pelarn";
// "<language>/LC_MESSAGES/pelarn.mo" under this folder: beside the program (the build
// writes the catalogs there), else under the resource folder (where an installed
// program keeps them).
const char* const catalog_folder = "locale";

int normalized(int code)
{
    return code == language_japanese ? language_japanese : language_english;
}

} // namespace

int choose_language(pelarn_config& config, const std::function<int()>& ask)
{
    if (config.has_int(language_key)) return normalized(config.get_int(language_key, language_japanese));
    return normalized(ask ? ask() : language_english);
}

int toolkit_language(int code)
{
    return normalized(code) == language_japanese ? wxLANGUAGE_JAPANESE : wxLANGUAGE_ENGLISH;
}

int apply_language(wxLocale& locale, int code, pelarn_config& config)
{
    {
        // A system without the language's locale installed says so through the log,
        // which would pop up a window or clutter the command line's output.
        wxLogNull quiet;
        // Searched in the order added.
        wxLocale::AddCatalogLookupPathPrefix(to_wx_string(app_directory() + catalog_folder));
        wxLocale::AddCatalogLookupPathPrefix(to_wx_string(resource_directory() + catalog_folder));
        // The default load brings the toolkit's catalog ("wxstd-3.2", from the
        // system's locale folder): its stock buttons and dialogs speak the language
        // too.
        locale.Init(toolkit_language(code), wxLOCALE_LOAD_DEFAULT);
        locale.AddCatalog(catalog_name);
    }
    const int held = locale.GetLanguage() == wxLANGUAGE_JAPANESE  ? language_japanese
                     : locale.GetLanguage() == wxLANGUAGE_ENGLISH ? language_english
                                                                  : normalized(code);
    // The toolkit's native dialogs (message boxes with their stock buttons, the file
    // and colour choosers) take their texts from the C library's catalogs, which
    // follow LANGUAGE before the locale: a Japanese locale need not be installed for
    // them to read Japanese, and an English choice keeps them English on a Japanese
    // system. The plain "C" locale that a language the system lacks leaves behind
    // ignores LANGUAGE; its UTF-8 variant, which every system has, does not.
    ::setenv("LANGUAGE", held == language_japanese ? "ja" : "en", 1);
    const char* messages = std::setlocale(LC_MESSAGES, nullptr);
    if (messages && (std::strcmp(messages, "C") == 0 || std::strcmp(messages, "POSIX") == 0))
        std::setlocale(LC_MESSAGES, "C.UTF-8");
    config.set_int(language_key, held);
    return held;
}

} // namespace pelarn
