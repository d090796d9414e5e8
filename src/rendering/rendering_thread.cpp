/*
 * Runs a given body once on a worker thread and joins it at the latest in the destructor, before
 * the scene it owns is destroyed.
 */
#include "rendering/rendering_thread.h"

#include <stdexcept>

#include "rendering/rendering_scene.h"
#include "util/error.h"

namespace pelarn {

rendering_thread::rendering_thread(std::unique_ptr<rendering_scene> scene) : scene_(std::move(scene)) {}

rendering_thread::~rendering_thread()
{
    join();
}

void rendering_thread::start(std::function<void(rendering_thread&)> body)
{
    if (started_)
        PELARN_THROW(std::logic_error, "thread already started");
    worker_ = std::thread([this, body = std::move(body)] { body(*this); });
    // Reached only if the thread was created, so a failed start can be repeated.
    started_ = true;
}

void rendering_thread::join()
{
    if (worker_.joinable())
        worker_.join();
}

} // namespace pelarn
