/*
 * Funnels each property access through real_object, which checks the thread before liveness, so a
 * dead accessor raises instead of reaching an item.
 */
#include "python/document_data_proxy.h"

#include <stdexcept>

#include "core/document_data.h"
#include "python/script_guards.h"
#include "util/error.h"

namespace pelarn::py {

// deleted_ reads watch_, so watch_ must stay declared first in the class. A null item leaves
// deleted_ false, yet the accessor is not alive, because the watch is empty.
document_data_proxy::document_data_proxy(document_data* data)
    : watch_(data != nullptr && data->is_in_document() ? data : nullptr), deleted_(data != nullptr && !watch_.item())
{
}

document_data_proxy::~document_data_proxy() = default;

document_data* document_data_proxy::real_object() const
{
    require_script_thread();
    if (!is_alive()) PELARN_THROW(std::logic_error, "the real object of the proxy has been deleted!");
    return watch_.item();
}

int document_data_proxy::id() const { return real_object()->id(); }
std::string document_data_proxy::name() const { return real_object()->name(); }
void document_data_proxy::set_name(const std::string& name) { real_object()->set_name(name); }
bool document_data_proxy::select() const { return real_object()->select(); }
void document_data_proxy::set_select(bool select) { real_object()->set_select(select); }

} // namespace pelarn::py
