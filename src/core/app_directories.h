// Where the program finds its read-only resources and keeps its per-user files.
// Every path returned ends with a '/'.
#pragma once
#include <string>

namespace pelarn {

// The folder of the running executable.
std::string app_directory();
// Icons, images and the document schema: "<executable folder>/resources/" when it
// exists (an installed or built program), else the source tree's resources.
std::string resource_directory();
// Overrides the resource folder (tests, tools).
void set_resource_directory(const std::string& directory);
std::string script_directory();
std::string extension_directory();
// The program's own data shared by every user: the folder that holds the resource and
// script folders.
std::string data_directory();
// The help document's folder: "<executable folder>/doc/" when it holds "index.html" (a
// built or installed program: the build writes the pages there, the generated ones
// included), else "doc/" in the data folder.
std::string help_directory();
// The per-user folder ("config.xml", layout and shortcut files): $HOME/.pelarn/.
std::string user_directory();

// Creates the per-user folder when it is missing (only its last component).
void create_user_directory();

// The program's version, which documents record as "major.minor.revision".
void version(int& major, int& minor, int& revision);
std::string version_text();

} // namespace pelarn
