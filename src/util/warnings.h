// The one way the program reports something it dropped or replaced without
// stopping: an object of an unknown class, a reference to an id no object has, a
// background image that is missing, a setting that was not a number. Each is one
// line "warning: <text>" on standard error (a text of several lines, each line so);
// the window program also puts it into its log, where the user sees it, as one
// message.
#pragma once
#include <functional>
#include <string>

namespace pelarn {

void warn(const std::string& text);

// Receives every warning after it has been written to standard error; the window
// program installs its log here. An empty function removes the receiver.
using warning_receiver = std::function<void(const std::string&)>;
void set_warning_receiver(warning_receiver receiver);

} // namespace pelarn
