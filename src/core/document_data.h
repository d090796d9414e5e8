// The base of everything stored in the document: a process-wide unique id, a
// user-visible name, a selection flag and a property-changed signal.
#pragma once
#include <string>

#include <boost/any.hpp>

#include "core/event_args.h"
#include "core/object.h"
#include "core/value_rule.h"

namespace pelarn {

class document_serializer;

class document_data : public object {
public:
    PELARN_DECLARE_TYPE();

    document_data();
    document_data(const document_data& other);
    document_data& operator=(const document_data& other);
    ~document_data() override;

    int id() const { return id_; }
    std::string name() const { return name_; }
    void set_name(const std::string& name);
    bool select() const { return select_; }
    void set_select(bool select);

    virtual document_data* clone() const = 0;
    virtual void serialize(document_serializer& s);

    // Whether changes of this item are recorded: it is a static object or the
    // document contains it.
    bool is_in_document() const;

    void raise_property_changed(const std::string& name, boost::any old_value, boost::any new_value);
    void raise_property_changed(const std::string& name, boost::any new_value);
    void raise_property_changed(const std::string& name);

    template <class T>
    boost::signals2::connection connect_property_changed(T* handler, void (T::*member)(property_event_args))
    {
        return property_changed.connect([handler, member](property_event_args e) { (handler->*member)(std::move(e)); });
    }

    property_signal property_changed;

protected:
    // The property-setter protocol: nothing for an equal value; a property record
    // when the item is in the document; store; fire with both values. A value that
    // is not finite, or that `rule` refuses, is refused with std::invalid_argument
    // and changes nothing; what `rule` clamps is stored clamped.
    template <class Owner, class Value>
    void set_property(Owner* owner, Value& member, const Value& value, const std::string& property_name,
                      Value (Owner::*getter)() const, void (Owner::*setter)(const Value&),
                      value_rule<Value> rule = nullptr);

private:
    int id_;
    std::string name_ = "no name";
    bool select_ = false;
};

} // namespace pelarn

#include "core/document_data_setter.h"
