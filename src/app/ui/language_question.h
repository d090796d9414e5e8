// The one-time question for the user-interface language, asked at the first start
// when "config.xml" names no language.
#pragma once

namespace pelarn {

// Shows the choice "Japanese" / "English", in Japanese when the system's language is
// Japanese. Returns the language code of the answer (app_language.h); English when
// the question is cancelled.
int ask_language();

} // namespace pelarn
