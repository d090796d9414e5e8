/*
 * Guards the decimal places a script asks for: 0 and 15 come back unchanged, -1 and 16 throw.
 */
#include "python/gui/py_value_box.h"

#include <stdexcept>
#include <string>

#include "util/error.h"

namespace pelarn::py::gui {

int checked_precision(int places)
{
    if (places < 0 || places > max_precision)
        PELARN_THROW(std::invalid_argument, "decimal places must be 0 to " + std::to_string(max_precision));
    return places;
}

} // namespace pelarn::py::gui
