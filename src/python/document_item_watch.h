// A pointer to a document item that turns null when the item leaves the document
// (deleted, its addition undone, the document reset or loaded), and never turns back.
//
// All watches share one slot of the document's data list: the watches of an item are
// a chain of their own, found by the item, so a removal costs the watches of the
// removed items alone. A script that holds an accessor of each of thousands of
// materials and deletes them one by one pays for each deletion its own watches, not
// one call for every living accessor.
#pragma once
#include <functional>

namespace pelarn {
class document_data;
}

namespace pelarn::py {

class document_item_watch {
public:
    // Null watches nothing. `on_removed` runs once, right after the pointer turned
    // null, inside the document's signal; copies take it along.
    explicit document_item_watch(document_data* item, std::function<void()> on_removed = {});
    document_item_watch(const document_item_watch& other);
    document_item_watch& operator=(const document_item_watch& other);
    ~document_item_watch();

    document_data* item() const { return item_; }

    // The watches of one item.
    struct chain {
        document_item_watch* first = nullptr;
    };

private:
    void watch();
    void unwatch();
    static void on_removed(document_data* item);

    document_data* item_;
    std::function<void()> on_removed_;
    chain* chain_ = nullptr;
    document_item_watch* previous_ = nullptr;
    document_item_watch* next_ = nullptr;
};

} // namespace pelarn::py
