#include "util/error.h"

namespace pelarn {

std::string source_file_name(const std::string& path)
{
    auto pos = path.rfind('/');
    if (pos == std::string::npos) pos = path.rfind('\\');
    if (pos == std::string::npos) return path;
    return path.substr(pos + 1);
}

std::string error_text(const char* file, int line, const std::string& message)
{
    return source_file_name(file) + ":" + std::to_string(line) + ": " + message;
}

} // namespace pelarn
