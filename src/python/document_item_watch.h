// A pointer to a document item that turns null when the item leaves the document
// (deleted, its addition undone, the document reset or loaded), and never turns back.
// Each copy watches the document's data list for itself.
#pragma once
#include <functional>

#include <boost/signals2/connection.hpp>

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

private:
    void watch();

    document_data* item_;
    std::function<void()> on_removed_;
    boost::signals2::scoped_connection data_list_connection_;
};

} // namespace pelarn::py
