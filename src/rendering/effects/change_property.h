// The setter protocol of the renderer's objects (the renderer and its effects):
// their settings are not part of the undo history, so a setter only stores a
// changed value and tells the listeners.
#pragma once
#include <string>

#include <boost/any.hpp>

#include "core/event_args.h"
#include "core/property_memento.h"
#include "core/value_rules.h"

namespace pelarn {

// Stores `value` in `member` and fires `signal` with the sender (a pointer typed as
// the sender's own class), the name, the old and the new value. An equal value
// (exact comparison) changes nothing and fires nothing; a non-finite number is
// refused with std::invalid_argument. True when it changed.
template <class Sender, class Value>
bool change_property(Sender* sender, property_signal& signal, Value& member, const Value& value,
                     const std::string& name)
{
    if (member == value) return false;
    if (!value_rules::is_finite(value)) value_rules::refuse(property_text<Sender>(name), value_rules::not_finite_reason);
    const Value old_value = member;
    member = value;
    signal(property_event_args(boost::any(sender), name, boost::any(old_value), boost::any(member)));
    return true;
}

// The one event that tells listeners to read every property again.
template <class Sender>
void fire_all_changed(Sender* sender, property_signal& signal)
{
    signal(property_event_args(boost::any(sender), "all"));
}

} // namespace pelarn
