#include "util/error.h"

namespace pelarn {

std::string source_file_name(const std::string& path)
{
    auto pos = path.rfind('/');
    if (pos == std::string::npos) pos = path.rfind('\\');
    if (pos == std::string::npos) return path;
    return path.substr(pos + 1);
}

std::string message_of_error_text(const std::string& text)
{
    const auto colon = text.find(':');
    if (colon == std::string::npos) return text;
    const auto separator = text.find(": ", colon + 1);
    if (separator == std::string::npos) return text;
    for (auto i = colon + 1; i < separator; ++i)
        if (text[i] < '0' || text[i] > '9') return text;
    return text.substr(separator + 2);
}

std::string error_text(const char* file, int line, const std::string& message)
{
    return source_file_name(file) + ":" + std::to_string(line) + ": " + message;
}

} // namespace pelarn
