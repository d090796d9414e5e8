#include "core/model_view_drawing.h"

#include <stdexcept>

#include "util/error.h"

namespace pelarn {

void model_view_drawing::begin(int kind)
{
    if (in_primitive()) PELARN_THROW(std::logic_error, "alread begun");
    begin_primitive(kind);
    primitive_ = kind;
}

void model_view_drawing::end()
{
    if (!in_primitive()) PELARN_THROW(std::logic_error, "not begun");
    end_primitive();
    primitive_ = no_primitive;
}

} // namespace pelarn
