// The template half of the property-setter protocol of document items.
#pragma once
#include "core/document_data.h"
#include "core/history.h"
#include "core/property_memento.h"
#include "core/value_rules.h"

namespace pelarn {

template <class Owner, class Value>
void document_data::set_property(Owner* owner, Value& member, const Value& requested,
                                 const std::string& property_name, Value (Owner::*getter)() const,
                                 void (Owner::*setter)(const Value&), value_rule<Value> rule)
{
    Value value = requested;
    if (rule)
        if (const char* reason = rule(value)) value_rules::refuse(property_text<Owner>(property_name), reason);
    if (member == value) return;
    // No property of a document object holds a non-finite number: it would reach
    // every pixel of a render.
    if (!value_rules::is_finite(value))
        value_rules::refuse(property_text<Owner>(property_name), value_rules::not_finite_reason);
    // A suspended history drops every record it is given: none is made for it.
    if (is_in_document() && !history::instance().is_suspended()) {
        // Built before the store, so the record saves the old value.
        history::instance().add(new property_memento<Owner, Value>(
            owner, [getter](const Owner* o) { return (o->*getter)(); },
            [setter](Owner* o, const Value& v) { (o->*setter)(v); },
            property_text<Owner>(property_name)));
    }
    if (!property_changes_heard()) {
        member = value;
        return;
    }
    Value old_value = member;
    member = value;
    raise_property_changed(property_name, boost::any(old_value), boost::any(member));
}

} // namespace pelarn
