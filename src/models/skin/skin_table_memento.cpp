/*
 * Trades contents with the live table rather than copying them, so a second exchange reverses the
 * first.
 */
#include "models/skin/skin_table_memento.h"

#include "core/document_data.h"

namespace pelarn {

skin_table_memento::skin_table_memento(skin_table& table, document_data& owner)
    : table_(&table), copy_(table), owner_(&owner)
{
}

void skin_table_memento::exchange()
{
    table_->swap(copy_);
    owner_->raise_property_changed("skin_weights");
}

} // namespace pelarn
