// One undoable change. The history owns it; its first call is always undo, then
// undo and redo alternate, both with the history suspended.
#pragma once
#include <string>

namespace pelarn {

class memento {
public:
    memento() = default;
    memento(const memento&) = delete;
    memento& operator=(const memento&) = delete;
    virtual ~memento() = default;

    virtual void undo() = 0;
    virtual void redo() = 0;
    virtual std::string description() const = 0;
};

} // namespace pelarn
