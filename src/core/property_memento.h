// The undo record of one property change of one object: undo and redo exchange the
// saved value with the live one through the owner's ordinary setter.
#pragma once
#include <string>

#include <boost/core/demangle.hpp>
#include <boost/function.hpp>

#include "core/memento.h"

namespace pelarn {

template <class Owner, class Value>
class property_memento : public memento {
public:
    using getter_type = boost::function<Value(const Owner*)>;
    using setter_type = boost::function<void(Owner*, const Value&)>;

    // Reads the current value at construction: the owner's setter builds the record
    // before it stores the new value, so this saves the old one.
    property_memento(Owner* owner, getter_type getter, setter_type setter, const std::string& text)
        : owner_(owner), saved_(getter(owner)), getter_(std::move(getter)), setter_(std::move(setter)),
          description_("Change property " + text)
    {
    }

    void undo() override { swap(); }
    void redo() override { swap(); }
    std::string description() const override { return description_; }

    virtual void swap()
    {
        Value current = getter_(owner_);
        setter_(owner_, saved_);
        saved_ = std::move(current);
    }

    const Value& saved_value() const { return saved_; }

private:
    Owner* owner_;
    Value saved_;
    getter_type getter_;
    setter_type setter_;
    std::string description_;
};

// "<type name of the declaring class>::<property name>", the text of a property record.
template <class Declaring>
std::string property_text(const std::string& property_name)
{
    return boost::core::demangle(typeid(Declaring).name()) + "::" + property_name;
}

} // namespace pelarn
