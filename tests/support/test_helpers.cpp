/*
 * Supports tests that touch process-wide state: memory mappings, signal actions, the file size
 * limit and the standard error descriptor. The lookup of an address parses the kernel's list
 * afresh, so its answer is a snapshot. The two scoped classes save the old state when built and
 * put it back when destroyed, so nested ones must end in reverse order. A capture keeps its file
 * in a temporary folder of its own, which goes with it.
 */
#include "support/test_helpers.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <utility>
#include <vector>

#include <csignal>
#include <cstdio>
#include <fcntl.h>
#if defined(__GLIBC__)
#include <malloc.h>
#endif
#include <filesystem>
#include <sys/resource.h>
#include <unistd.h>

namespace pelarn::test {

std::string message_of(const std::exception& e)
{
    // "name.cpp:123: message": skip the file name and the line number.
    const std::string text = e.what();
    // For "a.cpp:12: bad: x" the first colon is at 5 and the next ": " at 8, giving "bad: x"; a
    // text with one colon comes back whole.
    const auto first = text.find(':');
    if (first == std::string::npos) return text;
    const auto second = text.find(": ", first + 1);
    if (second == std::string::npos) return text;
    return text.substr(second + 2);
}

std::vector<memory_mapping> memory_mappings()
{
    std::vector<memory_mapping> mappings;
    std::ifstream maps("/proc/self/smaps");
    std::string line;
    while (std::getline(maps, line)) {
        std::uintptr_t begin = 0;
        std::uintptr_t end = 0;
        char dash = 0;
        std::istringstream range(line);
        // A header starts with the range; the lines of sizes under it are "Name: value".
        if (range >> std::hex >> begin >> dash >> end && dash == '-' && line.find(' ') != std::string::npos &&
            line.find(':') > line.find(' ')) {
            mappings.push_back({begin, end, line, "", 0, 0});
            continue;
        }
        // Lines of sizes belong to the last header pushed, so one that comes before any header has
        // no owner.
        if (mappings.empty()) continue;
        if (line.compare(0, 9, "VmFlags: ") == 0) mappings.back().flags = line.substr(9);
        // Sizes are in kB.
        if (line.compare(0, 4, "Rss:") == 0) mappings.back().resident_bytes = std::stoul(line.substr(4)) << 10;
        // stoul skips the padding and stops before " kB": 2048 becomes 2097152 bytes.
        if (line.compare(0, 14, "AnonHugePages:") == 0)
            mappings.back().huge_page_bytes = std::stoul(line.substr(14)) << 10;
    }
    return mappings;
}

bool memory_mapping::has_flag(const std::string& flag) const
{
    // Spaces on both sides make it match whole flags, the first and last too: "hg" is not found
    // inside "nohg".
    return (" " + flags + " ").find(" " + flag + " ") != std::string::npos;
}

memory_mapping mapping_holding(const void* address)
{
    const auto at = reinterpret_cast<std::uintptr_t>(address);
    // The end is exclusive: an address equal to it belongs to the next mapping, if one starts
    // there.
    for (memory_mapping& m : memory_mappings())
        if (m.begin <= at && at < m.end) return m;
    return {};
}

bool c_library_heap_in_use()
{
    // A sanitizer's allocator reports nothing of the C library's heap.
#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 33))
    return mallinfo2().arena > 0;
#elif defined(__GLIBC__)
    return mallinfo().arena > 0;
#else
    return false;
#endif
}

std::string make_temp_dir(const std::string& prefix)
{
    // The folder TMPDIR names, where it is set.
    std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "XXXXXX")).string();
    // mkdtemp writes the chosen name over the X's, so it needs a writable, null-terminated copy.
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

std::string unescape_html(std::string text)
{
    // &amp; last, so that a reference written out as text stays text.
    const std::pair<const char*, const char*> entities[] = {
        {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&#39;", "'"}, {"&#x27;", "'"}, {"&amp;", "&"}};
    for (const auto& [entity, plain] : entities) {
        // The search resumes after the one character put in, so "&amp;amp;" becomes "&amp;", not
        // "&".
        for (auto at = text.find(entity); at != std::string::npos; at = text.find(entity, at + 1))
            text.replace(at, std::string(entity).size(), plain);
    }
    return text;
}

void set_termination_actions(const std::vector<int>& ignored)
{
    for (const int signal_number : {SIGTERM, SIGINT, SIGHUP}) {
        struct sigaction action {};
        action.sa_handler = SIG_DFL;
        for (const int i : ignored)
            if (i == signal_number) action.sa_handler = SIG_IGN;
        sigemptyset(&action.sa_mask);
        ::sigaction(signal_number, &action, nullptr);
    }
}

file_size_limit::file_size_limit(unsigned long bytes)
{
    // Ignored before the limit is lowered, so that no write can meet the limit while the signal
    // still kills.
    old_handler_ = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit{};
    getrlimit(RLIMIT_FSIZE, &limit);
    old_soft_limit_ = limit.rlim_cur;
    // The hard limit stays as it was, which lets the destructor raise the soft one again without
    // privileges.
    limit.rlim_cur = bytes;
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) throw std::runtime_error("setrlimit failed");
}

file_size_limit::~file_size_limit()
{
    rlimit limit{};
    getrlimit(RLIMIT_FSIZE, &limit);
    limit.rlim_cur = old_soft_limit_;
    setrlimit(RLIMIT_FSIZE, &limit);
    std::signal(SIGXFSZ, old_handler_);
}

stderr_capture::stderr_capture() : folder_(make_temp_dir("pelarn-stderr")), path_(folder_ + "/stderr.txt")
{
    // Text buffered earlier goes to the old target, not into the capture.
    std::fflush(stderr);
    saved_ = ::dup(2);
    const int file = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ::dup2(file, 2);
    ::close(file);
}

stderr_capture::~stderr_capture()
{
    restore();
    // With an error code the removal reports failure without throwing a filesystem error out of
    // the destructor.
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
}

std::string stderr_capture::text()
{
    restore();
    return read_file(path_);
}

std::string stderr_capture::so_far() const
{
    std::fflush(stderr);
    return read_file(path_);
}

void stderr_capture::restore()
{
    // Restoring happens once: after text() the destructor finds -1 and leaves descriptor 2 alone.
    if (saved_ < 0) return;
    // Buffered text must reach the capture file before descriptor 2 points elsewhere.
    std::fflush(stderr);
    ::dup2(saved_, 2);
    ::close(saved_);
    saved_ = -1;
}

} // namespace pelarn::test
