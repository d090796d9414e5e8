// The user-interface language: the code that "config.xml" keeps under "locale" and
// the toolkit locale made from it.
#pragma once
#include <functional>

class wxLocale;

namespace pelarn {

class pelarn_config;

// The codes stored in "config.xml". They are the language numbers of an older
// toolkit, kept so that existing configuration files stay valid.
constexpr int language_english = 58;
constexpr int language_japanese = 110;

// The stored code of the language to use: the int "locale" when the configuration
// has it; otherwise the answer of `ask` (the one-time question), English when there
// is nobody to ask. Anything but Japanese counts as English.
int choose_language(pelarn_config& config, const std::function<int()>& ask);

// The toolkit's language number for a stored code.
int toolkit_language(int code);

// Initialises `locale` with the language and adds the message catalog "pelarn", then
// stores under "locale" the code of the language the locale holds and returns it.
// A language the system cannot set up is not an error: the texts stay untranslated.
int apply_language(wxLocale& locale, int code, pelarn_config& config);

} // namespace pelarn
