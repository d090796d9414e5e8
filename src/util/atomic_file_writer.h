// The one way files are replaced: the bytes go to a temporary file in the
// target's folder, are flushed to the disk, and only then is the temporary file
// renamed over the target. A failure at any step leaves the old file as it was
// and throws std::runtime_error; the temporary file is removed. A process killed
// before its rename cannot remove its own: the temporary file is named
// ".<target name>.tmp-<pid>-<n>", and the next writer of the same target removes
// those whose process no longer runs.
#pragma once
#include <cstddef>
#include <string>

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

} // namespace pelarn
