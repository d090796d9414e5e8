#include "rendering/pelarn_renderer_run.h"

#include "rendering/rendering_thread.h"

namespace pelarn {

render_run_state::render_run_state() : life_(std::make_shared<int>(0)) {}

render_run_state::~render_run_state()
{
    for (const std::unique_ptr<rendering_thread>& t : threads) t->join();
}

std::string render_run_state::error() const
{
    std::lock_guard<std::mutex> lock(error_mutex_);
    return error_;
}

bool render_run_state::set_error(const std::string& message)
{
    std::lock_guard<std::mutex> lock(error_mutex_);
    if (!error_.empty())
        return false;
    error_ = message.empty() ? "unknown error" : message;
    return true;
}

void render_run_state::clear_error()
{
    std::lock_guard<std::mutex> lock(error_mutex_);
    error_.clear();
}

} // namespace pelarn
