#include "util/error.h"

#include <new>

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

namespace {

bool is_source_name_char(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-' ||
           c == '.';
}

// The length of a "<name>.<cpp|h|...>:<digits>: " at `at`, or 0.
std::size_t source_location_length(const std::string& text, std::size_t at)
{
    std::size_t i = at;
    while (i < text.size() && is_source_name_char(text[i])) ++i;
    const std::string name = text.substr(at, i - at);
    const auto dot = name.rfind('.');
    if (dot == std::string::npos || dot == 0) return 0;
    const std::string extension = name.substr(dot + 1);
    if (extension != "cpp" && extension != "h" && extension != "hpp" && extension != "cc") return 0;
    if (i >= text.size() || text[i] != ':') return 0;
    std::size_t digits = ++i;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
    if (i == digits || text.compare(i, 2, ": ") != 0) return 0;
    return i + 2 - at;
}

} // namespace

std::string text_for_user(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    std::size_t i = 0;
    bool at_start = true;  // at the start, or after ": "
    while (i < text.size()) {
        if (at_start) {
            const std::size_t n = source_location_length(text, i);
            if (n > 0) {
                i += n;
                continue;
            }
        }
        out.push_back(text[i]);
        at_start = text[i] == ' ' && i > 0 && text[i - 1] == ':';
        ++i;
    }
    if (out.empty() || out == "std::bad_alloc") return out.empty() ? "unknown error" : "not enough memory";
    return out;
}

std::string text_for_user(const std::exception& e)
{
    if (dynamic_cast<const std::bad_alloc*>(&e)) return "not enough memory";
    return text_for_user(std::string(e.what()));
}

std::string error_text(const char* file, int line, const std::string& message)
{
    return source_file_name(file) + ":" + std::to_string(line) + ": " + message;
}

} // namespace pelarn
