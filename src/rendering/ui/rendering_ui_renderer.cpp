/*
 * Turns the result of the renderer lookup into a reference and throws when it is null, so callers
 * need no test.
 */
#include "rendering/ui/rendering_ui_renderer.h"

#include <stdexcept>

#include "rendering/pelarn_renderer.h"
#include "util/error.h"

namespace pelarn {

pelarn_renderer& registered_renderer()
{
    pelarn_renderer* renderer = find_renderer();
    if (!renderer)
        PELARN_THROW(std::logic_error, "the renderer is not registered");
    return *renderer;
}

} // namespace pelarn
