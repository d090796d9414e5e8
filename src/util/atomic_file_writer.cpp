#include "util/atomic_file_writer.h"

#include "util/error.h"
#include "util/termination_signals.h"
#include "util/warnings.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pelarn {
namespace {

// Name clashes with another writer's temporary file are retried this often.
constexpr int temporary_name_attempts = 100;
// The longest "<pid>-<n>" that ends a temporary name: two 32-bit numbers and a dash.
constexpr std::size_t temporary_suffix_room = 10 + 1 + 10;
// What a temporary name adds around the target's name: "." before, ".tmp-" after.
const char* const temporary_marker = ".tmp-";
// Where the folder does not say, the name limit of Linux file systems.
constexpr long default_name_limit = 255;
// Files are created with these bits, narrowed by the process's umask.
constexpr mode_t new_file_mode = 0666;

std::string system_error_text(const std::string& what, const std::string& path)
{
    return what + " \"" + path_excerpt(path) + "\": " + std::strerror(errno);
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
            PELARN_THROW(std::runtime_error, "cannot write file \"" + path_excerpt(path) + "\": it is a link to nothing that can be replaced");
        struct stat info {};
        if (::stat(resolved, &info) == 0 && !S_ISREG(info.st_mode))
            PELARN_THROW(std::runtime_error, "cannot write file \"" + path_excerpt(path) + "\": it is a link to \"" +
                                                 path_excerpt(resolved) + "\", which is not a regular file");
        return resolved;
    }
    if (!S_ISREG(link_info.st_mode))
        PELARN_THROW(std::runtime_error, "cannot write file \"" + path_excerpt(path) + "\": it is not a regular file");
    return path;
}

// The kept files of this thread's open beside_document scopes, innermost last, and
// how many scopes are open.
struct beside_document_state {
    std::vector<std::string> kept;
    int depth = 0;
};
thread_local beside_document_state beside_document_scopes;

bool same_file(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// A file beside a document is never followed through a link: a link in its place,
// to the document or to anything else, is what the new file replaces. Its name may
// still be the document itself under another name (a hard link, or the document a
// link to it): renaming over it would then put the picture in the document's
// place, so it is refused.
std::string target_beside_document(const std::string& path)
{
    struct stat own {};
    if (::lstat(path.c_str(), &own) != 0) return path;  // a new file
    for (const std::string& document : beside_document_scopes.kept) {
        struct stat info {};
        if (::stat(document.c_str(), &info) == 0 && same_file(own, info))
            PELARN_THROW(std::runtime_error, "cannot write file \"" + path_excerpt(path) + "\": it is the document \"" + path_excerpt(document) +
                                                 "\" under another name");
    }
    if (S_ISLNK(own.st_mode) || S_ISREG(own.st_mode)) return path;
    PELARN_THROW(std::runtime_error, "cannot write file \"" + path_excerpt(path) + "\": it is not a regular file");
}

std::string target_of(const std::string& path)
{
    return beside_document_scopes.depth > 0 ? target_beside_document(path) : resolved_target(path);
}

// 64-bit FNV-1a: different long names that share their first characters get
// different temporary names.
std::uint64_t name_hash(const std::string& name)
{
    std::uint64_t hash = 14695981039346656037ull;
    for (const unsigned char c : name) {
        hash ^= c;
        hash *= 1099511628211ull;
    }
    return hash;
}

// At most `size` bytes of `name`, never ending inside a UTF-8 character.
std::string first_bytes(const std::string& name, std::size_t size)
{
    if (name.size() <= size) return name;
    while (size > 0 && (static_cast<unsigned char>(name[size]) & 0xC0) == 0x80) --size;
    return name.substr(0, size);
}

// The longest name, in bytes, a file in `folder` may have.
std::size_t name_limit(const std::string& folder)
{
    const long limit = ::pathconf(folder.c_str(), _PC_NAME_MAX);
    return static_cast<std::size_t>(limit > 0 ? limit : default_name_limit);
}

// ".<name>.tmp-" when every temporary name built on it fits the folder's name
// limit; for a longer name ".<its first characters>~<hash of the whole>.tmp-".
// The same target always gets the same prefix, so the next writer finds the
// leftovers of a killed one.
std::string temporary_prefix(const std::string& name, std::size_t room)
{
    const std::string marker = temporary_marker;
    if (1 + name.size() + marker.size() + temporary_suffix_room <= room) return "." + name + marker;
    char hash[24];
    std::snprintf(hash, sizeof hash, "~%016llx", static_cast<unsigned long long>(name_hash(name)));
    const std::size_t fixed = 1 + std::strlen(hash) + marker.size() + temporary_suffix_room;
    return "." + first_bytes(name, room > fixed ? room - fixed : 0) + hash + marker;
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

// Replacements under way in this process, and the termination signal that waits for
// them (0: none). Lock-free atomics: the signal handler reads and writes them.
std::atomic<int> replacements_under_way{0};
std::atomic<int> waiting_termination{0};
static_assert(std::atomic<int>::is_always_lock_free, "the signal handler needs a lock-free counter");

// The temporary names of the files under way, where a handler of a signal that ends
// the process finds them. A place is free, being written, holding a name, or
// claimed by the handler, which claims a name before it reads it: a writer never
// rewrites a name that is being read, and a claimed place is never used again (the
// process is ending).
constexpr int temporary_name_places = 16;
enum temporary_name_state : int { place_free, place_writing, place_stored, place_claimed };
struct temporary_name_place {
    std::atomic<int> state{place_free};
    // A name a file can be opened by is shorter than PATH_MAX.
    char path[PATH_MAX];
};
temporary_name_place temporary_names[temporary_name_places];

// Run by the handler between noting its signal and counting the replacements: where a
// save on another thread may end. Only tests set it.
std::atomic<void (*)()> termination_handler_step{nullptr};

// Whoever takes the waiting signal out of `waiting_termination` ends the process with
// it, so it is ended exactly once. The handler notes its signal before it counts the
// replacements, and the last replacement counts itself out before it looks for a
// signal (sequentially consistent, all four): a replacement that ends between the
// handler's two steps finds the signal, and one that ends before them leaves a count
// of 0 for the handler to see.
extern "C" void end_after_replacements(int signal_number)
{
    // A signal already waiting means this is the second, of the same kind or
    // another: it ends the process at once, without the temporary files.
    if (waiting_termination.exchange(signal_number) != 0) {
        atomic_file_writer::remove_temporary_files_now();
        end_by_default_action(signal_number);
        return;
    }
    if (void (*const step)() = termination_handler_step.load()) step();
    if (replacements_under_way.load() == 0 && waiting_termination.exchange(0) != 0)
        end_by_default_action(signal_number);
}

} // namespace

atomic_file_writer::replacement_under_way::replacement_under_way()
{
    ++replacements_under_way;
}

atomic_file_writer::replacement_under_way::~replacement_under_way()
{
    if (--replacements_under_way != 0) return;
    const int signal_number = waiting_termination.exchange(0);
    if (signal_number != 0) end_by_default_action(signal_number);
}

void atomic_file_writer::set_termination_handler_step(void (*step)()) noexcept
{
    termination_handler_step.store(step);
}

void atomic_file_writer::remove_temporary_files_now() noexcept
{
    for (temporary_name_place& place : temporary_names) {
        int stored = place_stored;
        if (place.state.compare_exchange_strong(stored, place_claimed)) ::unlink(place.path);
    }
}

void atomic_file_writer::temporary_name::store(const std::string& path) noexcept
{
    forget();
    if (path.size() >= PATH_MAX) return;
    for (int i = 0; i < temporary_name_places; ++i) {
        temporary_name_place& place = temporary_names[i];
        int free = place_free;
        if (!place.state.compare_exchange_strong(free, place_writing)) continue;
        std::memcpy(place.path, path.c_str(), path.size() + 1);
        place.state.store(place_stored);
        slot_ = i;
        return;
    }
}

void atomic_file_writer::temporary_name::forget() noexcept
{
    if (slot_ < 0) return;
    // A name the handler claimed stays claimed: the process is ending.
    int stored = place_stored;
    temporary_names[slot_].state.compare_exchange_strong(stored, place_free);
    slot_ = -1;
}

void atomic_file_writer::temporary_name::move_to(temporary_name& other) noexcept
{
    other.forget();
    other.slot_ = slot_;
    slot_ = -1;
}

void atomic_file_writer::finish_writes_on_termination()
{
    catch_termination_signals(end_after_replacements, SA_RESTART);
}

atomic_file_writer::beside_document::beside_document(const std::vector<std::string>& kept)
    : outer_kept_(beside_document_scopes.kept.size())
{
    for (const std::string& path : kept)
        if (!path.empty()) beside_document_scopes.kept.push_back(path);
    ++beside_document_scopes.depth;
}

atomic_file_writer::beside_document::~beside_document()
{
    --beside_document_scopes.depth;
    beside_document_scopes.kept.resize(outer_kept_);
}

atomic_file_writer::atomic_file_writer(const std::string& target_path)
{
    if (target_path.empty()) PELARN_THROW(std::runtime_error, "cannot write a file without a name");
    target_path_ = target_of(target_path);
    static std::atomic<unsigned> counter{0};
    const std::string folder = folder_of(target_path_);
    const std::string base = target_path_.substr(target_path_.rfind('/') + 1);
    const std::size_t room = name_limit(folder);
    // Refused before anything is written: only the rename would find it out, after
    // all the work of making the file (a whole render, for a picture).
    if (base.size() > room)
        PELARN_THROW(std::runtime_error, "cannot write file \"" + path_excerpt(target_path_) + "\": its name is " +
                                             std::to_string(base.size()) + " bytes long, longer than the " +
                                             std::to_string(room) + " its folder allows");
    const std::string prefix = temporary_prefix(base, room);
    remove_stale_temporary_files(folder, prefix);
    for (int attempt = 0; attempt < temporary_name_attempts && descriptor_ < 0; ++attempt) {
        temporary_path_ = folder + "/" + prefix + std::to_string(::getpid()) + "-"
            + std::to_string(counter++);
        // Stored before the file exists: a signal that ends the process between
        // the two still finds the name.
        stored_name_.store(temporary_path_);
        descriptor_ = ::open(temporary_path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC,
                             new_file_mode);
        if (descriptor_ < 0 && errno != EEXIST) break;
    }
    if (descriptor_ < 0) {
        stored_name_.forget();
        PELARN_THROW(std::runtime_error, system_error_text("cannot create a temporary file for", target_path_));
    }
    // A replaced file keeps its permissions; a replaced link's are not its own.
    struct stat old_info {};
    if (::lstat(target_path_.c_str(), &old_info) == 0 && S_ISREG(old_info.st_mode))
        ::fchmod(descriptor_, old_info.st_mode & 07777);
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
        auto name = std::make_unique<temporary_name>();
        stored_name_.move_to(*name);
        commit_deferral.group->pending_.push_back({temporary_path_, target_path_, std::move(name)});
        committed_ = true;
        return;
    }
    if (::rename(temporary_path_.c_str(), target_path_.c_str()) != 0) {
        PELARN_THROW(std::runtime_error, system_error_text("cannot replace file", target_path_));
    }
    committed_ = true;
    stored_name_.forget();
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
    stored_name_.forget();
}

} // namespace pelarn
