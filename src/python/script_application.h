// The application as scripts see it. The windowed program names its application
// object and exit signal here when it starts; without one (no windows, tests) the
// application accessor still gives the folders and the version, and hooking the exit
// reports that there is no application.
#pragma once
#include "core/event_args.h"

namespace pelarn {
class object;
}

namespace pelarn::py {

// Null for both clears the link (the application's destructor).
void set_script_application(pelarn::object* application, event_signal* exit);
pelarn::object* script_application();
event_signal* script_application_exit();

} // namespace pelarn::py
