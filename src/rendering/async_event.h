// An event handed from a worker thread to the GUI thread: a signal and a copy of its
// arguments, queued on the idle task queue and fired there. Rendering threads never
// call listeners themselves; every state change and the end of a render reach the
// listeners this way, in posting order.
//
// A queued event can outlive its sender (a renderer deleted while its last events
// still wait in the queue), so an event may carry the sender's life token: once the
// token has expired the event is dropped instead of firing on a dead signal. Tokens
// are made, checked and released on the GUI thread only.
#pragma once
#include <memory>
#include <utility>

#include "core/event_args.h"
#include "core/idle_task_queue.h"

namespace pelarn {

template <class Signal, class Args>
class async_event : public async_event_interface {
public:
    async_event(Signal* signal, Args args, std::weak_ptr<const void> life = {})
        : signal_(signal), args_(std::move(args)), life_(std::move(life)), guarded_(!life_.expired())
    {
    }

    void fire() override
    {
        if (guarded_ && life_.expired()) return;
        (*signal_)(Args(args_));
    }

private:
    Signal* signal_;
    Args args_;
    std::weak_ptr<const void> life_;
    // Only events posted with a live token are dropped when it expires.
    bool guarded_;
};

// Any thread. `life` (optional) is the sender's life token.
inline void post(event_signal& signal, const event_args& args, std::weak_ptr<const void> life = {})
{
    post_idle_task(std::make_unique<async_event<event_signal, event_args>>(&signal, args, std::move(life)));
}

inline void post_property(property_signal& signal, const property_event_args& args,
                          std::weak_ptr<const void> life = {})
{
    post_idle_task(
        std::make_unique<async_event<property_signal, property_event_args>>(&signal, args, std::move(life)));
}

} // namespace pelarn
