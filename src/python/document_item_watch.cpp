#include "python/document_item_watch.h"

#include "core/document.h"

namespace pelarn::py {

document_item_watch::document_item_watch(document_data* item, std::function<void()> on_removed)
    : item_(item), on_removed_(std::move(on_removed))
{
    watch();
}

document_item_watch::document_item_watch(const document_item_watch& other)
    : item_(other.item_), on_removed_(other.on_removed_)
{
    watch();
}

document_item_watch& document_item_watch::operator=(const document_item_watch& other)
{
    if (this != &other) {
        item_ = other.item_;
        on_removed_ = other.on_removed_;
        data_list_connection_.disconnect();
        watch();
    }
    return *this;
}

document_item_watch::~document_item_watch() = default;

void document_item_watch::watch()
{
    if (!item_) return;
    // Every living watch is one slot here: each data-list change costs it one
    // lookup of its item.
    data_list_connection_ = document::instance().data_list_changed.connect(
        [this](const collection_changed_args<document_data*>& e) {
            if (!e.removes(item_)) return;
            item_ = nullptr;
            // A slot may cut its own connection while the signal runs.
            data_list_connection_.disconnect();
            if (on_removed_) on_removed_();
        });
}

} // namespace pelarn::py
