#pragma once
#include <GL/gl.h>

namespace pelarn {

// The selection names [layer, object id, element] (or none) that the next primitive a
// picking pass hands to GL carries. They reach GL only before a primitive that is
// handed on: a name change with no primitive after it records nothing.
class pending_selection_names {
public:
    void set(int layer, int object_id, int element)
    {
        names_[0] = static_cast<unsigned int>(layer);
        names_[1] = static_cast<unsigned int>(object_id);
        names_[2] = static_cast<unsigned int>(element);
        count_ = 3;
        waiting_ = true;
    }
    void set_none()
    {
        count_ = 0;
        waiting_ = true;
    }
    // Whether they differ from those GL holds.
    bool waiting() const { return waiting_; }
    // Loads them into GL, replacing those before, when they are waiting.
    void apply()
    {
        if (!waiting_) return;
        waiting_ = false;
        glInitNames();
        for (int i = 0; i < count_; ++i) glPushName(names_[i]);
    }

private:
    bool waiting_ = false;
    unsigned int names_[3] = {0, 0, 0};
    int count_ = 0;
};

} // namespace pelarn
