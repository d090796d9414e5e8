#include "core/app_directories.h"

#include <cstdlib>
#include <mutex>

#include <sys/stat.h>

#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/stdpaths.h>

#include "util/executable_path.h"
#include "util/string_functions.h"

namespace pelarn {

namespace {

constexpr int version_major = 0;
constexpr int version_minor = 3;
constexpr int version_revision = 5;

std::string with_separator(std::string path)
{
    if (path.empty() || path.back() != '/') path += '/';
    return path;
}

std::string& resource_override()
{
    static std::string directory;
    return directory;
}

// Looked up by the bytes of the path: the program's folder may have a name that is
// not UTF-8, which the toolkit's file functions would convert with the locale's
// converter and not find.
bool is_folder(const std::string& path)
{
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool is_file(const std::string& path)
{
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

} // namespace

std::string app_directory()
{
    const std::string folder = executable_folder();
    if (!folder.empty()) return folder;
    // Without /proc the toolkit still finds the program from argument 0.
    const wxFileName exe(wxStandardPaths::Get().GetExecutablePath());
    return with_separator(to_std_string(exe.GetPath(wxPATH_GET_VOLUME)));
}

std::string resource_directory()
{
    if (!resource_override().empty()) return resource_override();
    static const std::string found = [] {
        const std::string beside = app_directory() + "resources/";
        if (is_folder(beside)) return beside;
        return with_separator(PELARN_SOURCE_RESOURCE_DIR);
    }();
    return found;
}

void set_resource_directory(const std::string& directory)
{
    resource_override() = directory.empty() ? std::string() : with_separator(directory);
}

std::string script_directory()
{
    return with_separator(resource_directory() + "../script");
}

std::string extension_directory()
{
    return script_directory() + "extensions/";
}

std::string data_directory()
{
    return with_separator(resource_directory() + "..");
}

std::string help_directory()
{
    const std::string beside = app_directory() + "doc/";
    if (is_file(beside + "index.html")) return beside;
    return data_directory() + "doc/";
}

std::string user_directory()
{
    const char* home = std::getenv("HOME");
    return with_separator(std::string(home && *home ? home : "/tmp") + "/.pelarn");
}

void create_user_directory()
{
    const wxString dir = to_wx_string(user_directory());
    // Settings, recent files and scripts are the user's own: nobody else reads them.
    if (!wxDirExists(dir)) wxMkdir(dir, 0700);
}

void version(int& major, int& minor, int& revision)
{
    major = version_major;
    minor = version_minor;
    revision = version_revision;
}

std::string version_text()
{
    return std::to_string(version_major) + "." + std::to_string(version_minor) + "." +
           std::to_string(version_revision);
}

} // namespace pelarn
