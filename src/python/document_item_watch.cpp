#include "python/document_item_watch.h"

#include "core/document.h"

namespace pelarn::py {

document_item_watch::document_item_watch(document_data* item) : item_(item) { watch(); }

document_item_watch::document_item_watch(const document_item_watch& other) : item_(other.item_) { watch(); }

document_item_watch& document_item_watch::operator=(const document_item_watch& other)
{
    if (this != &other) {
        item_ = other.item_;
        data_list_connection_.disconnect();
        watch();
    }
    return *this;
}

document_item_watch::~document_item_watch() = default;

void document_item_watch::watch()
{
    if (!item_) return;
    // Every living watch is one slot here: each data-list change costs it one pass
    // over the change records.
    data_list_connection_ = document::instance().data_list_changed.connect(
        [this](const collection_changed_args<document_data*>& e) {
            for (const auto& change : e.changes()) {
                if (change.is_removal() && change.item == item_) {
                    item_ = nullptr;
                    // A slot may cut its own connection while the signal runs.
                    data_list_connection_.disconnect();
                    return;
                }
            }
        });
}

} // namespace pelarn::py
