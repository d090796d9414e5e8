#include "support/test_helpers.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <vector>

namespace pelarn::test {

std::string message_of(const std::exception& e)
{
    // "name.cpp:123: message": skip the file name and the line number.
    const std::string text = e.what();
    const auto first = text.find(':');
    if (first == std::string::npos) return text;
    const auto second = text.find(": ", first + 1);
    if (second == std::string::npos) return text;
    return text.substr(second + 2);
}

std::string make_temp_dir(const std::string& prefix)
{
    std::string pattern = "/tmp/" + prefix + "XXXXXX";
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (!mkdtemp(buffer.data())) throw std::runtime_error("mkdtemp failed");
    return buffer.data();
}

std::string read_file(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

} // namespace pelarn::test
