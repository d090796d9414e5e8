// The end of an editor action that opened several things (a history group, the edits
// of several models, a skeleton's joint edit): every closing step runs even when an
// earlier one fails, and the first failure is thrown again once all have run. A
// failing mesh must not leave the group open, nor the other meshes in their edit.
#pragma once
#include <exception>
#include <utility>

namespace pelarn {

class closing_steps {
public:
    template <class F>
    void run(F&& step) noexcept
    {
        try {
            std::forward<F>(step)();
        } catch (...) {
            if (!first_error_) first_error_ = std::current_exception();
        }
    }
    // Throws the first failure, if any, again.
    void finish()
    {
        if (first_error_) std::rethrow_exception(first_error_);
    }

private:
    std::exception_ptr first_error_;
};

} // namespace pelarn
