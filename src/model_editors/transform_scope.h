// Runs an editor's begin_transform now and its end_transform when the scope is left,
// also while an exception unwinds: the brackets of the option panels' one-shot
// operations (move, rotate, scale, joint turns), so that a failing step can never
// leave a history group open or the history suspended.
//
// It serves every editor with that pair of operations (the move editors and the
// joint editors alike); an error of the end is let through unless another exception
// is already unwinding, where throwing again would end the program.
#pragma once
#include <exception>

namespace pelarn {

template <class Editor>
class transform_scope {
public:
    explicit transform_scope(Editor& editor) : editor_(editor) { editor_.begin_transform(); }
    ~transform_scope() noexcept(false)
    {
        try {
            editor_.end_transform();
        } catch (...) {
            if (!std::uncaught_exceptions()) throw;
        }
    }
    transform_scope(const transform_scope&) = delete;
    transform_scope& operator=(const transform_scope&) = delete;

private:
    Editor& editor_;
};

} // namespace pelarn
