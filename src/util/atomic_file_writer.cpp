#include "util/atomic_file_writer.h"

#include "util/error.h"
#include "util/warnings.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <vector>
#include <stdexcept>

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pelarn {
namespace {

// Name clashes with another writer's temporary file are retried this often.
constexpr int temporary_name_attempts = 100;
// Files are created with these bits, narrowed by the process's umask.
constexpr mode_t new_file_mode = 0666;

std::string system_error_text(const std::string& what, const std::string& path)
{
    return what + " \"" + path + "\": " + std::strerror(errno);
}

std::string folder_of(const std::string& path)
{
    const auto slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

// A symbolic link stays a link: the file it points to is the one replaced. Only a
// regular file is ever replaced, directly or through a link: renaming over a device
// node, a pipe or a folder (a settings file linked to /dev/zero, as root) would put
// a regular file in its place for every other user of it. A link that leads nowhere
// is left as it is too, since what it was meant to name is unknown.
std::string resolved_target(const std::string& path)
{
    struct stat link_info {};
    if (::lstat(path.c_str(), &link_info) != 0) return path;  // a new file
    if (S_ISLNK(link_info.st_mode)) {
        char resolved[PATH_MAX];
        if (!::realpath(path.c_str(), resolved))
            PELARN_THROW(std::runtime_error, "cannot write file \"" + path + "\": it is a link to nothing that can be replaced");
        struct stat info {};
        if (::stat(resolved, &info) == 0 && !S_ISREG(info.st_mode))
            PELARN_THROW(std::runtime_error, "cannot write file \"" + path + "\": it is a link to \"" +
                                                 std::string(resolved) + "\", which is not a regular file");
        return resolved;
    }
    if (!S_ISREG(link_info.st_mode))
        PELARN_THROW(std::runtime_error, "cannot write file \"" + path + "\": it is not a regular file");
    return path;
}

// The group that takes the renames of this thread's writers, while one defers them.
struct commit_deferral_state {
    atomic_commit_group* group = nullptr;
    int deferring = 0;
};
thread_local commit_deferral_state commit_deferral;

// "<prefix><pid>-<n>" names a temporary file of this writer for the same target; the
// pid, or 0 when the name is some other file's.
pid_t temporary_file_owner(const std::string& name, const std::string& prefix)
{
    if (name.compare(0, prefix.size(), prefix) != 0) return 0;
    const char* p = name.c_str() + prefix.size();
    char* end = nullptr;
    errno = 0;
    const long pid = std::strtol(p, &end, 10);
    if (end == p || *end != '-' || errno != 0 || pid <= 0 || pid > INT_MAX) return 0;
    const char* counter = end + 1;
    if (*counter == '\0') return 0;
    for (const char* c = counter; *c; ++c)
        if (*c < '0' || *c > '9') return 0;
    return static_cast<pid_t>(pid);
}

// A save killed between creating its temporary file and the rename leaves the file
// behind. The next save of the same target removes those whose writing process is
// gone; one of a live process (another save under way) is left alone.
void remove_stale_temporary_files(const std::string& folder, const std::string& prefix)
{
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return;
    const pid_t self = ::getpid();
    while (const dirent* entry = ::readdir(dir)) {
        const pid_t owner = temporary_file_owner(entry->d_name, prefix);
        if (owner <= 0 || owner == self) continue;
        if (::kill(owner, 0) == 0 || errno != ESRCH) continue;
        ::unlinkat(::dirfd(dir), entry->d_name, 0);
    }
    ::closedir(dir);
}

// Makes a rename durable; the new file is in place either way.
void sync_folder_of_file(const std::string& path)
{
    const int folder = ::open(folder_of(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        ::fsync(folder);
        ::close(folder);
    }
}

} // namespace

atomic_file_writer::atomic_file_writer(const std::string& target_path)
    : target_path_(resolved_target(target_path))
{
    if (target_path_.empty()) PELARN_THROW(std::runtime_error, "cannot write a file without a name");
    static std::atomic<unsigned> counter{0};
    const std::string folder = folder_of(target_path_);
    const std::string base = target_path_.substr(target_path_.rfind('/') + 1);
    const std::string prefix = "." + base + ".tmp-";
    remove_stale_temporary_files(folder, prefix);
    for (int attempt = 0; attempt < temporary_name_attempts && descriptor_ < 0; ++attempt) {
        temporary_path_ = folder + "/" + prefix + std::to_string(::getpid()) + "-"
            + std::to_string(counter++);
        descriptor_ = ::open(temporary_path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC,
                             new_file_mode);
        if (descriptor_ < 0 && errno != EEXIST) break;
    }
    if (descriptor_ < 0) {
        PELARN_THROW(std::runtime_error, system_error_text("cannot create a temporary file for", target_path_));
    }
    // A replaced file keeps its permissions.
    struct stat old_info {};
    if (::stat(target_path_.c_str(), &old_info) == 0) ::fchmod(descriptor_, old_info.st_mode & 07777);
}

atomic_file_writer::~atomic_file_writer()
{
    if (!committed_) discard();
}

void atomic_file_writer::write(const void* data, std::size_t size)
{
    if (descriptor_ < 0) PELARN_THROW(std::logic_error, "file already committed");
    const char* bytes = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t written = ::write(descriptor_, bytes, size);
        if (written < 0) {
            if (errno == EINTR) continue;
            PELARN_THROW(std::runtime_error, system_error_text("cannot write file", target_path_));
        }
        bytes += written;
        size -= static_cast<std::size_t>(written);
    }
}

void atomic_file_writer::commit()
{
    if (descriptor_ < 0) PELARN_THROW(std::logic_error, "file already committed");
    // Every byte must be on the disk before the name points at it.
    if (::fsync(descriptor_) != 0) {
        PELARN_THROW(std::runtime_error, system_error_text("cannot write file", target_path_));
    }
    const int descriptor = descriptor_;
    descriptor_ = -1;
    if (::close(descriptor) != 0) {
        PELARN_THROW(std::runtime_error, system_error_text("cannot write file", target_path_));
    }
    if (commit_deferral.group && commit_deferral.deferring > 0) {
        // The group renames it with the file it belongs to, or removes it.
        commit_deferral.group->pending_.push_back({temporary_path_, target_path_});
        committed_ = true;
        return;
    }
    if (::rename(temporary_path_.c_str(), target_path_.c_str()) != 0) {
        PELARN_THROW(std::runtime_error, system_error_text("cannot replace file", target_path_));
    }
    committed_ = true;
    sync_folder_of_file(target_path_);
}

atomic_commit_group::atomic_commit_group() : outer_(commit_deferral.group)
{
    commit_deferral.group = this;
}

atomic_commit_group::~atomic_commit_group()
{
    commit_deferral.group = outer_;
    for (const pending_file& file : pending_) ::unlink(file.temporary_path.c_str());
}

void atomic_commit_group::warn_when_committed(const std::string& text)
{
    if (commit_deferral.group)
        commit_deferral.group->warnings_.push_back(text);
    else
        warn(text);
}

void atomic_commit_group::commit()
{
    std::vector<std::string> warnings;
    warnings.swap(warnings_);
    for (const std::string& text : warnings) warn(text);
    std::vector<pending_file> files;
    files.swap(pending_);
    for (std::size_t i = 0; i < files.size(); ++i) {
        if (::rename(files[i].temporary_path.c_str(), files[i].target_path.c_str()) != 0) {
            const std::string failure = system_error_text("cannot replace file", files[i].target_path);
            for (std::size_t j = i; j < files.size(); ++j) ::unlink(files[j].temporary_path.c_str());
            PELARN_THROW(std::runtime_error, failure);
        }
        sync_folder_of_file(files[i].target_path);
    }
}

atomic_commit_group::deferring::deferring()
{
    ++commit_deferral.deferring;
}

atomic_commit_group::deferring::~deferring()
{
    --commit_deferral.deferring;
}

void atomic_file_writer::write_file(const std::string& target_path, const std::string& bytes)
{
    atomic_file_writer writer(target_path);
    writer.write(bytes.data(), bytes.size());
    writer.commit();
}

void atomic_file_writer::discard() noexcept
{
    if (descriptor_ >= 0) {
        ::close(descriptor_);
        descriptor_ = -1;
    }
    if (!temporary_path_.empty()) ::unlink(temporary_path_.c_str());
}

} // namespace pelarn
