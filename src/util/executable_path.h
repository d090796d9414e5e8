// Where the running program is, as the bytes of its path. The kernel's link
// "/proc/self/exe" is read as it stands, never through the toolkit, whose converted
// argument 0 and executable path lose a folder name whose bytes are not UTF-8 (a
// Latin-1 "caf\xe9" folder), so that the program finds its own files wherever it is
// installed.
#pragma once
#include <string>

namespace pelarn {

// The absolute path of the running executable, links resolved; empty where the
// system does not say (no /proc).
std::string executable_path();

// The folder that holds it, ending with '/'; empty where the system does not say.
std::string executable_folder();

} // namespace pelarn
