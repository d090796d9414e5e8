// Small helpers shared by the tests.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace pelarn::test {

// The message part of an error text "file:line: message".
std::string message_of(const std::exception& e);

// A fresh empty folder under the system's temporary folder, removed by the caller.
std::string make_temp_dir(const std::string& prefix);

// Reads a whole file as bytes; empty when it cannot be read.
std::string read_file(const std::string& path);

// Text from an HTML page (the help document's) with its character references
// (&lt; &gt; &quot; &#39; &#x27; &amp;) turned back into characters.
std::string unescape_html(std::string text);

// One mapping of the process's memory as the system lists it in /proc/self/smaps:
// its range, its header line and its flags (such as "hg" for huge pages advised).
struct memory_mapping {
    std::uintptr_t begin = 0;
    std::uintptr_t end = 0;
    std::string header;
    std::string flags;
    // Bytes of it in memory ("Rss"), and of those, bytes on huge pages ("AnonHugePages").
    std::size_t resident_bytes = 0;
    std::size_t huge_page_bytes = 0;
    bool has_flag(const std::string& flag) const;
};
std::vector<memory_mapping> memory_mappings();
// The mapping that holds `address`; a blank one (empty header) where none does.
memory_mapping mapping_holding(const void* address);

// Whether the C library's heap serves the process's blocks: not where a sanitizer's
// allocator stands in for it (the address sanitizer's keeps freed blocks aside and
// ignores the heap's settings), so tests of what the heap keeps and gives back skip.
bool c_library_heap_in_use();

// For its lifetime, no file of the process may grow beyond `bytes`: a write past
// the limit fails as on a full disk (the signal that would end the process is
// ignored meanwhile). The tests run as root, to whom no permission is refused.
class file_size_limit {
public:
    explicit file_size_limit(unsigned long bytes);
    ~file_size_limit();
    file_size_limit(const file_size_limit&) = delete;
    file_size_limit& operator=(const file_size_limit&) = delete;

private:
    unsigned long old_soft_limit_;
    void (*old_handler_)(int);
};

// In a child process of a test: the termination signals (SIGTERM, SIGINT, SIGHUP)
// back to their default actions and those of `ignored` ignored, whatever the test
// program was started with (a script's background job ignores SIGINT, `nohup`
// SIGHUP): the program keeps an ignore it was started with. Async-signal-safe.
void set_termination_actions(const std::vector<int>& ignored = {});

// Collects what the process writes to its standard error (file descriptor 2, where
// the toolkit's own warnings and criticals go) while it lives.
class stderr_capture {
public:
    stderr_capture();
    ~stderr_capture();
    stderr_capture(const stderr_capture&) = delete;
    stderr_capture& operator=(const stderr_capture&) = delete;
    // Everything written; capturing ends.
    std::string text();
    // What was written so far, while capturing goes on.
    std::string so_far() const;

private:
    void restore();
    std::string folder_;
    std::string path_;
    int saved_ = -1;
};

} // namespace pelarn::test

// Expects `statement` to throw `exception_type` whose message part is `message`.
#define EXPECT_THROW_MESSAGE(statement, exception_type, message)                      \
    do {                                                                              \
        try {                                                                         \
            statement;                                                                \
            ADD_FAILURE() << "expected " #exception_type " \"" << (message) << "\"";  \
        } catch (const exception_type& e_) {                                          \
            EXPECT_EQ(::pelarn::test::message_of(e_), (message));                     \
        }                                                                             \
    } while (false)
