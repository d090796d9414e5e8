// The one way files are replaced: the bytes go to a temporary file in the
// target's folder, are flushed to the disk, and only then is the temporary file
// renamed over the target. A failure at any step leaves the old file as it was
// and throws std::runtime_error; the temporary file is removed. A process killed
// before its rename cannot remove its own: the temporary file is named
// ".<target name>.tmp-<pid>-<n>", and the next writer of the same target removes
// those whose process no longer runs.
//
// Only a regular file is replaced, also through a symbolic link: a target that is
// a device, a pipe or a folder, or a link to one, is left untouched and the writer
// fails naming it.
//
// A file that belongs to another (the picture beside a document) is committed with
// it or not at all: while an `atomic_commit_group` is open and a `deferring` scope
// is in force, `commit` leaves the finished temporary file to the group, which
// renames it when the group commits (after the main file) and removes it otherwise.
// A warning about such a file waits for the group as well: when the main file
// cannot be written, its own error says everything and the warning is dropped.
#pragma once
#include <cstddef>
#include <string>
#include <vector>

#include <boost/noncopyable.hpp>

namespace pelarn {

class atomic_file_writer : private boost::noncopyable {
public:
    // Creates the temporary file beside `target_path`.
    explicit atomic_file_writer(const std::string& target_path);
    // Removes the temporary file unless `commit` succeeded.
    ~atomic_file_writer();

    void write(const void* data, std::size_t size);
    // Flushes, syncs and renames over the target; no writes after it.
    void commit();

    // The whole round for one buffer.
    static void write_file(const std::string& target_path, const std::string& bytes);

private:
    void discard() noexcept;

    std::string target_path_;
    std::string temporary_path_;
    int descriptor_ = -1;
    bool committed_ = false;
};

class atomic_commit_group : private boost::noncopyable {
public:
    // Takes the deferred commits of this thread until it is destroyed.
    atomic_commit_group();
    // Removes every file not committed.
    ~atomic_commit_group();

    // Renames every deferred file over its target, in the order they were written;
    // std::runtime_error at the first that fails, whose files and later ones are removed.
    void commit();

    // Warns through `warn` (util/warnings.h) when the innermost open group of this
    // thread commits, and not at all when it is destroyed uncommitted; at once
    // when no group is open.
    static void warn_when_committed(const std::string& text);

    // Commits of this thread's writers go to the innermost open group while one lives.
    class deferring : private boost::noncopyable {
    public:
        deferring();
        ~deferring();
    };

private:
    friend class atomic_file_writer;
    struct pending_file {
        std::string temporary_path;
        std::string target_path;
    };
    atomic_commit_group* outer_;
    std::vector<pending_file> pending_;
    std::vector<std::string> warnings_;
};

} // namespace pelarn
