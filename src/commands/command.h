// One named user action: what runs, and how it is shown and grouped for the user.
#pragma once
#include <string>

#include <boost/function.hpp>
#include <wx/string.h>

namespace pelarn {

// A plain value: a copy owns its own function object, so removing the stored
// command never invalidates a copy already handed out.
struct command {
    std::string name;
    boost::function<void()> func;
    wxString name_for_user;
    wxString category;
};

} // namespace pelarn
