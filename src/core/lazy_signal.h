// A signal that costs one pointer until something connects to it.
//
// A boost signal allocates its shared state (slot list, mutex, invocation state: about
// 500 bytes in five heap blocks) when it is constructed. Objects that exist by the
// hundred thousand in a large document - every model has its own change signals -
// are almost never listened to one by one, so their signals are made on the first
// connection. Until then firing does nothing. Connecting, firing and counting work
// as on the boost signal, and `connect` returns the same connection type, so a
// caller cannot tell the two apart. One difference: making the signal is not
// synchronised, so the first connection must come from the thread that owns the
// object.
#pragma once
#include <cstddef>
#include <memory>
#include <utility>

#include <boost/signals2/signal.hpp>

namespace pelarn {

template <class Signature>
class lazy_signal;

template <class... Args>
class lazy_signal<void(Args...)> {
public:
    using signal_type = boost::signals2::signal<void(Args...)>;
    using slot_type = typename signal_type::slot_type;

    lazy_signal() = default;
    // Like the boost signal, a signal is never copied: a copied object starts with
    // no listeners.
    lazy_signal(const lazy_signal&) = delete;
    lazy_signal& operator=(const lazy_signal&) = delete;

    template <class... Slot>
    boost::signals2::connection connect(Slot&&... slot)
    {
        return made().connect(std::forward<Slot>(slot)...);
    }

    void operator()(Args... args) const
    {
        if (signal_) (*signal_)(std::forward<Args>(args)...);
    }

    std::size_t num_slots() const { return signal_ ? signal_->num_slots() : 0; }
    bool empty() const { return !signal_ || signal_->empty(); }
    void disconnect_all_slots()
    {
        if (signal_) signal_->disconnect_all_slots();
    }

    // Whether something connected once (the boost signal exists).
    bool is_made() const { return signal_ != nullptr; }

    // For code written against the boost signal type (a helper taking the signal by
    // reference): makes the signal, which then behaves exactly as this one.
    operator signal_type&() { return made(); }

protected:
    signal_type& made()
    {
        if (!signal_) signal_ = std::make_unique<signal_type>();
        return *signal_;
    }

    signal_type* signal() const { return signal_.get(); }

private:
    std::unique_ptr<signal_type> signal_;
};

} // namespace pelarn
