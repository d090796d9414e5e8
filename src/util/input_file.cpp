#include "util/input_file.h"

#include <cerrno>
#include <cstring>
#include <stdexcept>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "util/error.h"

namespace pelarn {

namespace {

constexpr std::uint64_t input_file_megabyte = 1024 * 1024;

[[noreturn]] void refuse_input_file(const std::string& path, const std::string& what, const std::string& reason)
{
    PELARN_THROW(std::runtime_error, "cannot read " + what + " \"" + path + "\": " + reason);
}

void check_input_file_status(const struct stat& info, const std::string& path, std::uint64_t max_size,
                             const std::string& what)
{
    if (S_ISDIR(info.st_mode)) refuse_input_file(path, what, "it is a folder");
    if (!S_ISREG(info.st_mode)) refuse_input_file(path, what, "it is not a regular file");
    const auto size = static_cast<std::uint64_t>(info.st_size);
    if (size > max_size)
        refuse_input_file(path, what,
                          "it is too large (" + std::to_string(size / input_file_megabyte) + " MB; the limit is " +
                              std::to_string(max_size / input_file_megabyte) + " MB)");
}

} // namespace

void require_regular_file(const std::string& path, std::uint64_t max_size, const std::string& what)
{
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) refuse_input_file(path, what, std::strerror(errno));
    check_input_file_status(info, path, max_size, what);
}

std::string read_regular_file(const std::string& path, std::uint64_t max_size, const std::string& what)
{
    // Not blocking: opening a pipe for reading would otherwise wait for a writer.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) refuse_input_file(path, what, std::strerror(errno));
    struct closer {
        int fd;
        ~closer() { ::close(fd); }
    } close_at_end{fd};
    struct stat info {};
    if (::fstat(fd, &info) != 0) refuse_input_file(path, what, std::strerror(errno));
    check_input_file_status(info, path, max_size, what);
    std::string bytes(static_cast<std::size_t>(info.st_size), '\0');
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::read(fd, &bytes[done], bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            refuse_input_file(path, what, std::strerror(errno));
        }
        if (n == 0) break;  // the file shrank while it was read
        done += static_cast<std::size_t>(n);
    }
    bytes.resize(done);
    return bytes;
}

} // namespace pelarn
