/*
 * Gives document items their ids, name and selection flag, and delivers their property events. A
 * setter stores the new value before raising its event, which is built only if the item's signal
 * reports a listener. Delivery then takes one of two paths: through the boost signal once a first
 * connection has made it, or straight to the class-wide signal and then the document.
 */
#include "core/document_data.h"

#include <atomic>
#include <stdexcept>

#include "core/document.h"
#include "core/name_rule.h"
#include "core/static_object.h"
#include "io/document_serializer.h"
#include "util/error.h"

namespace pelarn {

PELARN_REGISTER_ABSTRACT_TYPE(document_data)

namespace {

// Ids are never reused within a process run: items read from files get fresh ones.
std::atomic<unsigned int> id_counter{0};

int next_id()
{
    // Incremented before use, so a fresh process starts at 1 and 0 can only mean the counter has
    // wrapped round.
    const unsigned int id = ++id_counter;
    if (id == 0) PELARN_THROW(std::runtime_error, "document data id generation overflow!");
    return static_cast<int>(id);
}

} // namespace

namespace detail {
void set_document_data_id_counter(unsigned int value)
{
    // Holds the last id given out, not the next: after setting 41, the next item gets 42.
    id_counter = value;
}
} // namespace detail

document_data::document_data() : id_(next_id()) {}

// The document flags, list slot and listeners are not copied: a copy starts outside the document,
// even when its source is in it.
document_data::document_data(const document_data& other)
    : object(other), id_(next_id()), select_(other.select_), name_(other.name_)
{
}

// Keeps this item's own id, and neither raises an event nor records an undo step.
document_data& document_data::operator=(const document_data& other)
{
    name_ = other.name_;
    select_ = other.select_;
    return *this;
}

document_data::~document_data() = default;

void document_data::set_name(const std::string& name)
{
    check_name(name);
    set_property(this, name_, name, "name", &document_data::name, &document_data::set_name);
}

void document_data::set_select(bool select)
{
    if (select == select_) return;
    const bool old = select_;
    // Stored before the event goes out, because listeners such as the element lists read
    // `select()` back from the item.
    select_ = select;
    raise_property_changed("select", old, select_);
}

void document_data::serialize(document_serializer& s)
{
    s.property("name", name_, std::string("no name"));
    s.property("select", select_, false);
    if (s.is_deserializing()) raise_property_changed("all");
}

bool document_data::is_in_document() const
{
    // The flag is asked first, so the cast runs only for items the document does not hold.
    return held_by_document_ || dynamic_cast<const static_object*>(this) != nullptr;
}

void item_property_signal::make()
{
    signal_type& made_signal = made();
    if (property_signal* class_signal = owner_.class_property_signal())
        made_signal.connect([class_signal](property_event_args e) { (*class_signal)(std::move(e)); });
    if (owner_.relayed_by_document_) document::instance().relay_made_signal(owner_);
}

bool item_property_signal::heard() const
{
    // A made signal holds the class-wide and document relays as slots: it counts as
    // heard, which only ever fires an event that reaches no one.
    if (const signal_type* made_signal = signal()) return !made_signal->empty();
    if (const property_signal* class_signal = owner_.class_property_signal())
        if (!class_signal->empty()) return true;
    return owner_.relayed_by_document_ && !document::instance().data_property_changed.empty();
}

void item_property_signal::operator()(property_event_args e) const
{
    if (signal_type* made_signal = signal()) {
        (*made_signal)(std::move(e));
        // The class-wide and document relays are slots of the made signal, so going on would
        // deliver the event to them twice.
        return;
    }
    if (property_signal* class_signal = owner_.class_property_signal()) {
        // With no document relay to follow, the class-wide signal is the last receiver and can
        // take the event by move; otherwise it gets a copy.
        if (!owner_.relayed_by_document_) {
            (*class_signal)(std::move(e));
            return;
        }
        (*class_signal)(e);
    }
    // Asked after the class-wide listeners ran: one of them may have taken the item
    // out of the document, which cuts the relay as it cuts a slot.
    if (owner_.relayed_by_document_) document::instance().relay(std::move(e));
}

void document_data::raise_property_changed(std::string name, boost::any old_value, boost::any new_value)
{
    if (!property_changed.heard()) return;
    property_changed(property_event_args(static_cast<document_data*>(this), std::move(name), std::move(old_value),
                                         std::move(new_value)));
}

void document_data::raise_property_changed(std::string name, boost::any new_value)
{
    if (!property_changed.heard()) return;
    property_changed(property_event_args(static_cast<document_data*>(this), std::move(name), std::move(new_value)));
}

void document_data::raise_property_changed(std::string name)
{
    if (!property_changed.heard()) return;
    property_changed(property_event_args(static_cast<document_data*>(this), std::move(name)));
}

} // namespace pelarn
