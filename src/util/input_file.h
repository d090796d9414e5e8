// The checks every file the program reads whole passes before a byte is read: it
// must be a regular file (not a link to /dev/zero, a pipe or a folder, which would
// be read until memory runs out or block for ever) and not larger than the limit of
// its kind (a 2 GB file is no document, however sparse).
#pragma once
#include <cstdint>
#include <string>

namespace pelarn {

// The limits: the largest documents real scenes make are a few hundred megabytes,
// and opening one takes about three times its size in memory.
constexpr std::uint64_t max_document_file_size = 512ull * 1024 * 1024;
constexpr std::uint64_t max_image_file_size = 512ull * 1024 * 1024;

// std::runtime_error "cannot read <what> \"<path>\": <reason>" when the path names
// no regular file, or one larger than `max_size` bytes.
void require_regular_file(const std::string& path, std::uint64_t max_size, const std::string& what);

// The whole file, after the checks above (made on the opened file, so that nothing
// can be swapped in between).
std::string read_regular_file(const std::string& path, std::uint64_t max_size, const std::string& what);

} // namespace pelarn
