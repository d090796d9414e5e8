// Several changes taken back and made again as one undo step.
#pragma once
#include <stdexcept>
#include <string>
#include <vector>

#include "core/memento.h"
#include "util/error.h"

namespace pelarn {

class group_memento : public memento {
public:
    explicit group_memento(std::string name) : name_(std::move(name)) {}
    ~group_memento() override
    {
        for (memento* m : children_) delete m;
    }

    // Takes ownership.
    void add(memento* m)
    {
        if (!m) PELARN_THROW(std::invalid_argument, "null memento");
        children_.push_back(m);
    }

    // Later changes may depend on earlier ones: take them back newest first.
    void undo() override
    {
        for (auto it = children_.rbegin(); it != children_.rend(); ++it) (*it)->undo();
    }
    void redo() override
    {
        for (memento* m : children_) m->redo();
    }
    std::string description() const override { return name_; }

    // Undoes the records after the first `count`, newest first, and deletes them.
    void undo_after(std::size_t count)
    {
        while (children_.size() > count) {
            memento* last = children_.back();
            children_.pop_back();
            try {
                last->undo();
            } catch (...) {
                delete last;
                throw;
            }
            delete last;
        }
    }

    // Hands the records over to `into`, oldest first, and keeps none.
    void take_children(std::vector<memento*>& into)
    {
        into.insert(into.end(), children_.begin(), children_.end());
        children_.clear();
    }

    std::size_t size() const { return children_.size(); }
    bool empty() const { return children_.empty(); }
    const memento* child(std::size_t i) const { return children_.at(i); }

private:
    std::vector<memento*> children_;
    std::string name_;
};

} // namespace pelarn
