// The one way files are replaced: the bytes go to a temporary file in the
// target's folder, are flushed to the disk, and only then is the temporary file
// renamed over the target. A failure at any step leaves the old file as it was
// and throws std::runtime_error; the temporary file is removed. A process killed
// before its rename cannot remove its own: the temporary file is named
// ".<target name>.tmp-<pid>-<n>", and the next writer of the same target removes
// those whose process no longer runs.
//
// The temporary name has a length of its own: a target whose name is too long to
// take the decoration within the folder's name limit lends it only its first
// characters and a hash of the whole name, so every name that can be written can be
// replaced, and the next writer still finds the leftovers of its own target. A
// target whose own name is longer than the folder's limit (a document's name with
// ".exr" added) is refused when the writer is made, before any work goes into it.
//
// Only a regular file is replaced, also through a symbolic link: a target that is
// a device, a pipe or a folder, or a link to one, is left untouched and the writer
// fails naming it.
//
// A file written beside a document (its rendered picture) while an
// `atomic_file_writer::beside_document` scope lives is the program's own: a link in
// its place is replaced itself, never followed onto another file, and a name that
// is the document itself or the file it was read from (the same device and inode,
// a hard link or the document being a link to it) is refused naming both.
//
// SIGTERM, SIGINT and SIGHUP (the terminal or the session closing) wait for the
// files being replaced, once `finish_writes_on_termination` is installed: a signal
// that arrives while a writer or a commit group lives ends the process by the same
// signal as soon as the last of them is gone, its temporary files removed or
// renamed; otherwise at once. A second termination signal, of any of the three,
// ends the process at once, the temporary files of the writers and groups still
// under way removed first (`remove_temporary_files_now`). A signal the process was
// started with ignored stays ignored.
//
// A file that belongs to another (the picture beside a document) is committed with
// it or not at all: while an `atomic_commit_group` is open and a `deferring` scope
// is in force, `commit` leaves the finished temporary file to the group, which
// renames it when the group commits (after the main file) and removes it otherwise.
// A warning about such a file waits for the group as well: when the main file
// cannot be written, its own error says everything and the warning is dropped.
#pragma once
#include <cstddef>
#include <memory>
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

    // Marks this thread's writers as writing files beside a document for its
    // lifetime. `kept` names the files they may never replace: the document being
    // saved and the file it was read from (empty names are skipped).
    class beside_document : private boost::noncopyable {
    public:
        explicit beside_document(const std::vector<std::string>& kept);
        ~beside_document();

    private:
        std::size_t outer_kept_;
    };

    // Installs the SIGTERM, SIGINT and SIGHUP handling described above for the rest
    // of the process. A second signal ends the process at once.
    static void finish_writes_on_termination();

    // Counts a file replacement under way for the termination handling.
    class replacement_under_way : private boost::noncopyable {
    public:
        replacement_under_way();
        ~replacement_under_way();
    };

    // For tests: `step` runs inside the termination handler between its noting the
    // signal and its counting the replacements under way, where a save on another
    // thread may end; null for none.
    static void set_termination_handler_step(void (*step)()) noexcept;

    // Removes the temporary file of every writer and commit group of the process
    // that is under way, for a signal handler that ends the process at once: it
    // only unlinks names stored before each file was created, so it is
    // async-signal-safe. The writers are left unusable; nothing else may follow.
    static void remove_temporary_files_now() noexcept;

    // A temporary name stored where remove_temporary_files_now finds it, from before
    // its file is created until it is renamed or removed. When every place is taken
    // (more files under way at once than a process writes), the name is not stored
    // and only the next writer's removal of leftovers takes its file away.
    class temporary_name : private boost::noncopyable {
    public:
        temporary_name() = default;
        ~temporary_name() { forget(); }
        void store(const std::string& path) noexcept;
        void forget() noexcept;
        // Hands the stored name over to `other`, which forgets its own.
        void move_to(temporary_name& other) noexcept;

    private:
        int slot_ = -1;
    };

private:
    void discard() noexcept;

    // Declared first: a temporary file is removed before the count goes down.
    replacement_under_way under_way_;
    std::string target_path_;
    std::string temporary_path_;
    temporary_name stored_name_;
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
        // Held by pointer: a stored name is never copied.
        std::unique_ptr<atomic_file_writer::temporary_name> stored_name;
    };
    // Declared first: the files not committed are removed before the count goes down.
    atomic_file_writer::replacement_under_way under_way_;
    atomic_commit_group* outer_;
    std::vector<pending_file> pending_;
    std::vector<std::string> warnings_;
};

} // namespace pelarn
