// Argument types of the change signals, and the signal types that carry them.
#pragma once
#include <algorithm>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include <boost/any.hpp>
#include <boost/signals2/signal.hpp>

namespace pelarn {

// A plain event. The sender is a pointer to the firing object, typed as the class
// that declares the signal (document items fire as `document_data*`).
class event_args {
public:
    explicit event_args(boost::any sender) : sender_(std::move(sender)) {}

    const boost::any& sender() const { return sender_; }

private:
    boost::any sender_;
};

// The change of a named property. Events without an old or new value hold the
// int 0 there and clear the matching flag; the name "all" matches every name.
//
// A signal hands each of its slots a copy of the event, and an item's event passes
// through two or three signals: the values sit in one shared, unchangeable block, so
// a copy costs a count and not a copy of every boxed value. (Loading a file of many
// models fires a few events per model; copied value by value they cost more than
// the models themselves.) A moved event is copied, so no event is ever left empty.
class property_event_args {
public:
    property_event_args(boost::any sender, std::string name, boost::any old_value, boost::any new_value)
        : values_(std::make_shared<const values>(std::move(sender), std::move(name), std::move(old_value),
                                                 std::move(new_value), true, true))
    {
    }
    property_event_args(boost::any sender, std::string name, boost::any new_value)
        : values_(std::make_shared<const values>(std::move(sender), std::move(name), boost::any(),
                                                 std::move(new_value), false, true))
    {
    }
    property_event_args(boost::any sender, std::string name)
        : values_(std::make_shared<const values>(std::move(sender), std::move(name), boost::any(), boost::any(),
                                                 false, false))
    {
    }
    property_event_args(const property_event_args&) = default;
    property_event_args& operator=(const property_event_args&) = default;
    ~property_event_args() = default;

    const boost::any& sender() const { return values_->sender; }
    const std::string& name() const { return values_->name; }
    const boost::any& old_value() const { return values_->has_old_value ? values_->old_value : no_value(); }
    const boost::any& new_value() const { return values_->has_new_value ? values_->new_value : no_value(); }
    bool has_old_value() const { return values_->has_old_value; }
    bool has_new_value() const { return values_->has_new_value; }
    bool is_all() const { return values_->is_all; }

    // Every listener tests the names it cares about with this, so "all" reaches everyone.
    bool matches(std::string_view name) const { return values_->is_all || name == values_->name; }

private:
    struct values {
        values(boost::any sender_value, std::string name_value, boost::any old_value_value,
               boost::any new_value_value, bool has_old, bool has_new)
            : sender(std::move(sender_value)), name(std::move(name_value)), old_value(std::move(old_value_value)),
              new_value(std::move(new_value_value)), has_old_value(has_old), has_new_value(has_new),
              is_all(name == "all")
        {
        }
        boost::any sender;
        std::string name;
        boost::any old_value;
        boost::any new_value;
        bool has_old_value;
        bool has_new_value;
        bool is_all;
    };

    // What an event without the value holds: the int 0, one for every event.
    static const boost::any& no_value()
    {
        static const boost::any zero(0);
        return zero;
    }

    std::shared_ptr<const values> values_;
};

template <class T>
struct collection_change {
    T item;
    int new_index;  // index after an addition; -1 for a removal
    int old_index;  // index before a removal; -1 for an addition

    bool is_addition() const { return new_index >= 0 && old_index < 0; }
    bool is_removal() const { return new_index < 0 && old_index >= 0; }
};

template <class T>
class collection_changed_args {
public:
    using change = collection_change<T>;

    collection_changed_args(boost::any sender, std::vector<change> changes)
        : sender_(std::move(sender)), changes_(std::move(changes))
    {
    }

    const boost::any& sender() const { return sender_; }
    const std::vector<change>& changes() const { return changes_; }

    // Is `item` among the removed items? Many listeners each ask about their own few
    // items while a clear removes every item at once: the removed items of a large
    // change are gathered into a set at the first question, so every answer costs
    // the same however many items go.
    bool removes(const T& item) const
    {
        constexpr std::size_t scanned_at_most = 16;
        if (changes_.size() <= scanned_at_most) {
            return std::any_of(changes_.begin(), changes_.end(),
                               [&](const change& c) { return c.is_removal() && c.item == item; });
        }
        if (!removed_) {
            auto removed = std::make_shared<std::unordered_set<T>>();
            removed->reserve(changes_.size());
            for (const change& c : changes_)
                if (c.is_removal()) removed->insert(c.item);
            removed_ = std::move(removed);
        }
        return removed_->count(item) != 0;
    }

private:
    boost::any sender_;
    std::vector<change> changes_;
    // Built by the first `removes` of a large change; signals run on one thread.
    mutable std::shared_ptr<const std::unordered_set<T>> removed_;
};

// Handlers run synchronously in connection order; a throwing handler ends the firing.
using event_signal = boost::signals2::signal<void(event_args)>;
using property_signal = boost::signals2::signal<void(property_event_args)>;
template <class T>
using collection_signal = boost::signals2::signal<void(const collection_changed_args<T>&)>;

} // namespace pelarn
