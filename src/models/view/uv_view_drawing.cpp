/*
 * Pairs begin with end: primitive_ changes only after the derived hook returns, so a hook that
 * throws leaves the state unchanged.
 */
#include "models/view/uv_view_drawing.h"

#include <stdexcept>

#include "util/error.h"

namespace pelarn {

void uv_view_drawing::begin(int kind)
{
    if (in_primitive()) PELARN_THROW(std::logic_error, "already begun");
    begin_primitive(kind);
    primitive_ = kind;
}

void uv_view_drawing::end()
{
    if (!in_primitive()) PELARN_THROW(std::logic_error, "not begun");
    end_primitive();
    primitive_ = no_primitive;
}

} // namespace pelarn
