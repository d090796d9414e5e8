// The message line of the model views, as headless models reach it: a model that
// refuses an edit says why there. The views install the line that shows the text;
// without one (headless runs) the text goes to the log.
#pragma once
#include <string>

#include <boost/function.hpp>

namespace pelarn {

// Translates the text through the message catalog and shows it.
void show_model_view_message(const std::string& text);

// Installs the function that shows a (translated, UTF-8) text; an empty function
// uninstalls it.
void set_model_view_message_sink(boost::function<void(const std::string&)> sink);

} // namespace pelarn
