// The accessor through which scripts reach one document item, and the base of the
// accessors of every kind of document item (models, materials, texture sources).
//
// Rule: an accessor never owns its item and checks on every use that the item is
// still there. It watches the document's data-list signal and forgets the item
// (data null) as soon as the item leaves the document; `set_deleted` flags it dead
// (handlers of removals receive flagged accessors). Dead is final: undo putting the
// item back does not revive an accessor, and a copy keeps the flag, so the copies
// pybind11 makes of by-value arguments never bring a dead accessor back to life. An
// accessor made for an item that is not in the document starts out dead.
//
// Derived accessors add no fields: they reach their item with `real_object` and a
// cast to their class.
#pragma once
#include <cstddef>
#include <string>

#include "python/document_item_watch.h"

namespace pelarn {
class document_data;
}

namespace pelarn::py {

class document_data_proxy {
public:
    explicit document_data_proxy(document_data* data);
    virtual ~document_data_proxy();

    // The item; std::logic_error "the real object of the proxy has been deleted!" when
    // dead, std::runtime_error off the interpreter's thread.
    document_data* real_object() const;
    bool is_alive() const { return watch_.item() != nullptr && !deleted_; }
    void set_deleted() { deleted_ = true; }
    // The item's address (0 once it left the document), for __hash__ and ==.
    std::size_t hash() const { return reinterpret_cast<std::size_t>(watch_.item()); }
    document_data* data() const { return watch_.item(); }

    int id() const;
    std::string name() const;
    void set_name(const std::string& name);
    bool select() const;
    void set_select(bool select);

private:
    document_item_watch watch_;
    bool deleted_;
};

inline bool operator==(const document_data_proxy& a, const document_data_proxy& b) { return a.data() == b.data(); }
inline bool operator!=(const document_data_proxy& a, const document_data_proxy& b) { return a.data() != b.data(); }

} // namespace pelarn::py
