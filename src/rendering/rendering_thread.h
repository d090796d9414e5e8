// One worker of a render (or of an effects-only run): a joinable thread with the
// rendering scene it works through. The renderer keeps every thread it started until
// it joins it, so a renderer is never destroyed under a running worker.
#pragma once
#include <functional>
#include <memory>
#include <thread>

namespace pelarn {

class rendering_scene;

class rendering_thread {
public:
    // `scene` may be null (the effects-only run needs none).
    explicit rendering_thread(std::unique_ptr<rendering_scene> scene);
    rendering_thread(const rendering_thread&) = delete;
    rendering_thread& operator=(const rendering_thread&) = delete;
    // Joins a thread that was started and not joined yet.
    ~rendering_thread();

    // Starts the thread on `body`; throws std::system_error when the system cannot
    // make a thread, and std::logic_error when it was started already.
    void start(std::function<void(rendering_thread&)> body);
    // Waits for the body to return; nothing when it was never started.
    void join();

    rendering_scene* scene() const { return scene_.get(); }
    // Set by the renderer when this thread was the last of its render to leave the
    // sampling loop; written and read under the renderer's thread-list mutex or by
    // this thread alone.
    bool is_last = false;

private:
    std::unique_ptr<rendering_scene> scene_;
    std::thread worker_;
    bool started_ = false;
};

} // namespace pelarn
