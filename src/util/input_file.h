// The checks every file the program reads whole passes before a byte is read: it
// must be a regular file (not a link to /dev/zero, a pipe or a folder, which would
// be read until memory runs out or block for ever) and not larger than the limit of
// its kind (a 2 GB file is no document, however sparse).
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

namespace pelarn {

// The limits: the largest documents real scenes make are a few hundred megabytes,
// and opening one takes about three times its size in memory.
constexpr std::uint64_t max_document_file_size = 512ull * 1024 * 1024;
constexpr std::uint64_t max_image_file_size = 512ull * 1024 * 1024;
// Settings, layout and shortcut files hold a few hundred entries; a file far larger
// is no settings file, and parsing it could take all memory at every start.
constexpr std::uint64_t max_settings_file_size = 16ull * 1024 * 1024;

// Why the path cannot be read as a file of at most `max_size` bytes, as a phrase
// ("it is a folder", "it is too large (600 MB; the limit is 512 MB)"); empty when it can.
std::string regular_file_fault(const std::string& path, std::uint64_t max_size);

// std::runtime_error "cannot read <what> \"<path>\": <reason>" when the path names
// no regular file, or one larger than `max_size` bytes.
void require_regular_file(const std::string& path, std::uint64_t max_size, const std::string& what);

// A file opened and then checked as above (on the opened file, so that nothing can
// be swapped in between), read in pieces by readers that need not hold all of it.
class checked_input_file {
public:
    // std::runtime_error as require_regular_file, or with the reason it cannot be opened.
    checked_input_file(const std::string& path, std::uint64_t max_size, const std::string& what);
    ~checked_input_file();
    checked_input_file(const checked_input_file&) = delete;
    checked_input_file& operator=(const checked_input_file&) = delete;

    // The size when it was opened.
    std::uint64_t size() const { return size_; }
    // Up to `count` bytes into `buffer`; 0 at the end, which is the checked size at
    // the latest. std::runtime_error with the system's reason when reading fails.
    std::size_t read(char* buffer, std::size_t count);

private:
    std::string path_;
    std::string what_;
    int fd_ = -1;
    std::uint64_t size_ = 0;
    std::uint64_t position_ = 0;
};

// The whole file, after the checks above.
std::string read_regular_file(const std::string& path, std::uint64_t max_size, const std::string& what);

} // namespace pelarn
