// Collects what the process writes to standard error while it lives (the toolkit's
// own warnings go there directly, past every log of the program).
#pragma once
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "support/test_helpers.h"

namespace pelarn::test {

class stderr_capture {
public:
    stderr_capture() : path_(test::make_temp_dir("pelarn-stderr") + "/stderr.txt")
    {
        std::fflush(stderr);
        saved_ = ::dup(2);
        const int file = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(file, 2);
        ::close(file);
    }
    ~stderr_capture() { restore(); }
    std::string text()
    {
        restore();
        return test::read_file(path_);
    }
    // What was written so far, while capturing goes on.
    std::string so_far() const
    {
        std::fflush(stderr);
        return test::read_file(path_);
    }

private:
    void restore()
    {
        if (saved_ < 0) return;
        std::fflush(stderr);
        ::dup2(saved_, 2);
        ::close(saved_);
        saved_ = -1;
    }
    std::string path_;
    int saved_ = -1;
};

} // namespace pelarn::test
