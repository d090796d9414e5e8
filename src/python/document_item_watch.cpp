#include "python/document_item_watch.h"

#include <memory>
#include <unordered_map>

#include "core/document.h"

namespace pelarn::py {

namespace {

// The chains of the watched items. A chain leaves the table when its item leaves the
// document, so a watch made for the item meanwhile starts a chain of its own, as a
// slot connected during a signal is not called by it. Never destroyed: a watch held
// by an object that outlives the function statics may still leave it at exit.
using watch_table = std::unordered_map<const document_data*, std::unique_ptr<document_item_watch::chain>>;
watch_table& watched_items()
{
    static watch_table* const table = new watch_table;
    return *table;
}

} // namespace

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
        unwatch();
        item_ = other.item_;
        on_removed_ = other.on_removed_;
        watch();
    }
    return *this;
}

document_item_watch::~document_item_watch() { unwatch(); }

void document_item_watch::watch()
{
    if (!item_) return;
    // The one slot of every watch, for the life of the process.
    static const bool connected = [] {
        document::instance().data_list_changed.connect([](const collection_changed_args<document_data*>& e) {
            for (const auto& change : e.changes()) {
                if (change.is_removal()) on_removed(change.item);
            }
        });
        return true;
    }();
    (void)connected;
    std::unique_ptr<chain>& entry = watched_items()[item_];
    if (!entry) entry = std::make_unique<chain>();
    chain_ = entry.get();
    next_ = chain_->first;
    if (next_) next_->previous_ = this;
    previous_ = nullptr;
    chain_->first = this;
}

void document_item_watch::unwatch()
{
    if (!chain_) return;
    (previous_ ? previous_->next_ : chain_->first) = next_;
    if (next_) next_->previous_ = previous_;
    // The last watch of an item still in the table takes the item's entry along.
    if (!chain_->first && item_) {
        const auto found = watched_items().find(item_);
        if (found != watched_items().end() && found->second.get() == chain_) watched_items().erase(found);
    }
    chain_ = nullptr;
    previous_ = next_ = nullptr;
}

void document_item_watch::on_removed(document_data* item)
{
    auto& table = watched_items();
    const auto found = table.find(item);
    if (found == table.end()) return;
    // Out of the table first: the chain lives here while its watches are told, one at
    // a time, so that a handler that destroys another watch of the chain takes it out.
    const std::unique_ptr<chain> removed = std::move(found->second);
    table.erase(found);
    while (document_item_watch* w = removed->first) {
        removed->first = w->next_;
        if (w->next_) w->next_->previous_ = nullptr;
        w->chain_ = nullptr;
        w->previous_ = w->next_ = nullptr;
        w->item_ = nullptr;
        if (w->on_removed_) {
            // The handler may destroy the watch itself.
            const std::function<void()> handler = w->on_removed_;
            handler();
        }
    }
}

} // namespace pelarn::py
