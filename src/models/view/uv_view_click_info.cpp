/*
 * Refills a click record: ids append in call order, duplicates kept, until a freeze that reset
 * lifts.
 */
#include "models/view/uv_view_click_info.h"

#include <stdexcept>

#include "util/error.h"

namespace pelarn {

void uv_view_click_info::reset(object* o, int layer)
{
    object_ = o;
    layer_ = layer;
    ids_.clear();
    frozen_ = false;
}

void uv_view_click_info::add_id(int id)
{
    if (frozen_) PELARN_THROW(std::logic_error, "freezed!");
    ids_.push_back(id);
}

} // namespace pelarn
