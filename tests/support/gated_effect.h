// An effect that holds a render in its effects pass, so the renderer stays busy for
// exactly as long as a test needs it busy, however fast the machine samples: the
// test adds it, starts the render, and opens the gate when it is done.
#pragma once
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>

#include <wx/string.h>

#include "rendering/effects/rendering_effect.h"
#include "rendering/pelarn_renderer.h"

namespace pelarn::test {

class gated_effect : public rendering_effect {
public:
    void reset() override {}
    void prepare(rendering_scene&) override {}
    // Also lets the render go when it is asked to stop: a test that ends early (a
    // failed assertion) still ends its render, and the renderer's reset with it.
    void apply(rendering_image_accessor&, const pelarn_renderer& renderer) override
    {
        std::unique_lock<std::mutex> lock(mutex_);
        reached_ = true;
        changed_.notify_all();
        while (!open_ && !renderer.is_stop_requested()) changed_.wait_for(lock, std::chrono::milliseconds(10));
    }
    std::string progress_text() const override { return std::string(); }
    std::string id() const override { return "gated_effect"; }
    wxString label() const override { return "Gated"; }
    void serialize(document_serializer&) override {}

    void wait_until_reached()
    {
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait(lock, [this] { return reached_; });
    }
    void open()
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        open_ = true;
        changed_.notify_all();
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool reached_ = false;
    bool open_ = false;
};

// A gated effect in the renderer's list for as long as the object lives. On every way
// out, a failed assertion included, the gate opens, the render ends and the list is
// as it was.
class render_hold {
public:
    explicit render_hold(pelarn_renderer& renderer) : renderer_(renderer) { renderer_.add_effect(gate_); }
    ~render_hold()
    {
        gate_->open();
        renderer_.wait_until_idle(20000);
        renderer_.remove_effect(gate_);
        delete gate_;
    }
    render_hold(const render_hold&) = delete;
    render_hold& operator=(const render_hold&) = delete;
    // Lets the held render go on to its end.
    void release() { gate_->open(); }

private:
    pelarn_renderer& renderer_;
    gated_effect* gate_ = new gated_effect;
};

} // namespace pelarn::test
