// The base of everything stored in the document: a process-wide unique id, a
// user-visible name, a selection flag and a property-changed signal.
#pragma once
#include <cstdint>
#include <string>

#include <boost/any.hpp>

#include "core/event_args.h"
#include "core/lazy_signal.h"
#include "core/object.h"
#include "core/value_rule.h"

namespace pelarn {

class document;
class document_data;
class document_serializer;

// The property-changed signal of one item. Every event of an item is heard by up to
// two listeners that are not the item's own: the class-wide signal of its family
// (every model's events repeat in `model::model_property_changed`, first of all) and
// the document's `data_property_changed` while the document holds the item. Most
// items of a large document have no listener besides these, so the boost signal is
// made on the first connection only (see lazy_signal.h) and an event reaches those two
// directly until then. Once made, the two are slots of it, connected where they
// always were - the class-wide one first, the document's when the document takes the
// item - so the order in which listeners hear an event stays what it would have been.
class item_property_signal : private lazy_signal<void(property_event_args)> {
    using base = lazy_signal<void(property_event_args)>;

public:
    using base::signal_type;
    using base::slot_type;
    using base::num_slots;
    using base::empty;
    using base::disconnect_all_slots;
    using base::is_made;

    explicit item_property_signal(document_data& owner) : owner_(owner) {}

    template <class... Slot>
    boost::signals2::connection connect(Slot&&... slot)
    {
        if (!is_made()) make();
        return made().connect(std::forward<Slot>(slot)...);
    }

    void operator()(property_event_args e) const;

    // Whether firing now would reach any listener: a slot of the made signal, the
    // class-wide signal's or, while the document holds the item, the document's.
    // Asking costs a lock or two; building an event costs its boxed values and an
    // emission, so firing code that would build one for nobody asks first.
    bool heard() const;

    // For code written against property_signal: makes the signal, whose slots then
    // include the class-wide and document listeners, so firing it directly delivers
    // what firing this does.
    operator signal_type&()
    {
        if (!is_made()) make();
        return made();
    }

private:
    void make();

    document_data& owner_;
};

class document_data : public object {
public:
    PELARN_DECLARE_TYPE();

    document_data();
    document_data(const document_data& other);
    document_data& operator=(const document_data& other);
    ~document_data() override;

    int id() const { return id_; }
    std::string name() const { return name_; }
    // Undoable. std::invalid_argument for a name that a document file cannot hold
    // (NUL, U+FFFE, U+FFFF), the name left as it was.
    void set_name(const std::string& name);
    bool select() const { return select_; }
    void set_select(bool select);

    virtual document_data* clone() const = 0;
    virtual void serialize(document_serializer& s);

    // Whether changes of this item are recorded: it is a static object or the
    // document contains it.
    bool is_in_document() const;

    // Each builds and fires the event only when a listener would hear it (see
    // `property_changes_heard`), so an item nobody watches changes for the cost of
    // the store alone.
    void raise_property_changed(std::string name, boost::any old_value, boost::any new_value);
    void raise_property_changed(std::string name, boost::any new_value);
    void raise_property_changed(std::string name);

    // Whether a property event of this item would reach any listener now. Code whose
    // event values cost work of their own (an inverted matrix) asks before making
    // them; an event nobody would hear changes nothing when it is left out.
    bool property_changes_heard() const { return property_changed.heard(); }

    template <class T>
    boost::signals2::connection connect_property_changed(T* handler, void (T::*member)(property_event_args))
    {
        return property_changed.connect([handler, member](property_event_args e) { (handler->*member)(std::move(e)); });
    }

    item_property_signal property_changed{*this};

protected:
    // The class-wide signal that hears every event of this item before its own
    // listeners do; null when its family has none.
    virtual property_signal* class_property_signal() const { return nullptr; }

    // The property-setter protocol: nothing for an equal value; a property record
    // when the item is in the document; store; fire with both values. A value that
    // is not finite, or that `rule` refuses, is refused with std::invalid_argument
    // and changes nothing; what `rule` clamps is stored clamped.
    template <class Owner, class Value>
    void set_property(Owner* owner, Value& member, const Value& value, const std::string& property_name,
                      Value (Owner::*getter)() const, void (Owner::*setter)(const Value&),
                      value_rule<Value> rule = nullptr);

private:
    friend class document;
    friend class document_item_list;
    friend class item_property_signal;

    // The flags beside the id, where they take no room of their own.
    int id_;
    bool select_ = false;
    // The document relays this item's events to `data_property_changed`: it holds the
    // item. Set and cleared by the document only.
    bool relayed_by_document_ = false;
    // The document holds the item: set and cleared by the document where it takes and
    // gives back the item, before anyone hears of it, so asking costs no lookup.
    bool held_by_document_ = false;
    // The item's slot in the document's list while the document holds it (see
    // document_item_list); written by that list only.
    std::uint32_t list_slot_ = 0;
    std::string name_ = "no name";
};

} // namespace pelarn

#include "core/document_data_setter.h"
