// Sets a re-entry flag for one scope and clears it on the way out, also when the
// scope is left by an exception.
#pragma once

namespace pelarn {

class scoped_flag {
public:
    explicit scoped_flag(bool& flag) : flag_(flag) { flag_ = true; }
    ~scoped_flag() { flag_ = false; }
    scoped_flag(const scoped_flag&) = delete;
    scoped_flag& operator=(const scoped_flag&) = delete;

private:
    bool& flag_;
};

} // namespace pelarn
