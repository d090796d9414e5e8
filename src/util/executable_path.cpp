#include "util/executable_path.h"

#include <unistd.h>

namespace pelarn {

std::string executable_path()
{
    // readlink says nothing of a path longer than the buffer but fills it: grow it
    // until the path fits with room to spare.
    for (std::size_t size = 4096; size <= (std::size_t(1) << 20); size *= 2) {
        std::string path(size, '\0');
        const ssize_t n = ::readlink("/proc/self/exe", &path[0], path.size());
        if (n <= 0) return std::string();
        if (static_cast<std::size_t>(n) < path.size()) {
            path.resize(static_cast<std::size_t>(n));
            return path;
        }
    }
    return std::string();
}

std::string executable_folder()
{
    // A replaced executable's link ends with " (deleted)" after its name: its folder
    // is still the one it ran from.
    const std::string path = executable_path();
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

} // namespace pelarn
