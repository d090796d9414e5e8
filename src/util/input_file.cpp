/*
 * Turns away paths that are not regular files within a size limit, and reads the ones that are.
 * One status check serves both ways in: by path, where nothing is opened, and on an open
 * descriptor, where the size it found bounds the later reads. The whole-file reader is built on
 * the second way. A fault travels as a phrase, empty for none, until one helper turns it into an
 * exception.
 */
#include "util/input_file.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "util/error.h"
#include "util/huge_page_allocator.h"

namespace pelarn {

namespace {

constexpr std::uint64_t input_file_megabyte = 1024 * 1024;

[[noreturn]] void refuse_input_file(const std::string& path, const std::string& what, const std::string& reason)
{
    PELARN_THROW(std::runtime_error, "cannot read " + what + " \"" + path_excerpt(path) + "\": " + reason);
}

// The type is tested before the size because st_size is the length of the contents only for a
// regular file. A file of exactly `max_size` bytes passes.
std::string input_file_status_fault(const struct stat& info, std::uint64_t max_size)
{
    if (S_ISDIR(info.st_mode)) return "it is a folder";
    if (!S_ISREG(info.st_mode)) return "it is not a regular file";
    const auto size = static_cast<std::uint64_t>(info.st_size);
    if (size > max_size)
        return "it is too large (" + std::to_string(size / input_file_megabyte) + " MB; the limit is " +
               std::to_string(max_size / input_file_megabyte) + " MB)";
    return std::string();
}

void check_input_file_status(const struct stat& info, const std::string& path, std::uint64_t max_size,
                             const std::string& what)
{
    const std::string fault = input_file_status_fault(info, max_size);
    if (!fault.empty()) refuse_input_file(path, what, fault);
}

} // namespace

std::string regular_file_fault(const std::string& path, std::uint64_t max_size)
{
    struct stat info {};
    // stat follows symbolic links, so a link is judged by its target.
    if (::stat(path.c_str(), &info) != 0) return std::strerror(errno);
    return input_file_status_fault(info, max_size);
}

void require_regular_file(const std::string& path, std::uint64_t max_size, const std::string& what)
{
    const std::string fault = regular_file_fault(path, max_size);
    if (!fault.empty()) refuse_input_file(path, what, fault);
}

checked_input_file::checked_input_file(const std::string& path, std::uint64_t max_size, const std::string& what)
    : path_(path), what_(what)
{
    // Not blocking: opening a pipe for reading would otherwise wait for a writer.
    fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd_ < 0) refuse_input_file(path, what, std::strerror(errno));
    struct stat info {};
    // The destructor does not run for an object whose constructor throws, so the descriptor has to
    // be closed here.
    try {
        if (::fstat(fd_, &info) != 0) refuse_input_file(path, what, std::strerror(errno));
        check_input_file_status(info, path, max_size, what);
    } catch (...) {
        ::close(fd_);
        throw;
    }
    size_ = static_cast<std::uint64_t>(info.st_size);
}

checked_input_file::~checked_input_file()
{
    ::close(fd_);
}

std::size_t checked_input_file::read(char* buffer, std::size_t count)
{
    // Never past the size that was checked, however the file grows meanwhile.
    count = static_cast<std::size_t>(std::min<std::uint64_t>(count, size_ - position_));
    if (count == 0) return 0;
    for (;;) {
        const ssize_t n = ::read(fd_, buffer, count);
        if (n >= 0) {
            position_ += static_cast<std::uint64_t>(n);
            return static_cast<std::size_t>(n);
        }
        // A signal that interrupts the call before any byte arrives only causes another try.
        if (errno != EINTR) refuse_input_file(path_, what_, std::strerror(errno));
    }
}

std::string read_regular_file(const std::string& path, std::uint64_t max_size, const std::string& what)
{
    checked_input_file file(path, max_size, what);
    std::string bytes;
    // A large file's bytes land in fresh memory: huge pages take one fault where
    // ordinary ones take 512.
    bytes.reserve(static_cast<std::size_t>(file.size()));
    // The advice must come before the resize, which writes zeros to every byte and so touches the
    // pages. The resize stays within the reserved capacity, so the buffer does not move.
    advise_huge_pages(bytes.data(), bytes.capacity());
    bytes.resize(static_cast<std::size_t>(file.size()));
    std::size_t done = 0;
    while (done < bytes.size()) {
        // One call may deliver fewer bytes than asked, so the loop goes on from `done`.
        const std::size_t n = file.read(&bytes[done], bytes.size() - done);
        if (n == 0) break;  // the file shrank while it was read
        done += n;
    }
    // Cuts off the zeros left behind when the file ended early.
    bytes.resize(done);
    return bytes;
}

} // namespace pelarn
