/*
 * Helpers shared by the effects, which settle the pixels to rewrite and format the progress line.
 */
#include "rendering/effects/rendering_effect.h"

#include <sstream>

#include "rendering/rendering_image_accessor.h"

namespace pelarn {

wxRect rendering_effect::processed_area(const rendering_image_accessor& accessor)
{
    const wxRect& area = accessor.area();
    const hdri& colors = accessor.colors();
    return area.width <= 0 || area.height <= 0 ? colors.rect() : colors.clip(area);
}

std::string rendering_effect::pixel_progress_text(const std::string& title, long long done, long long total)
{
    // Multiplied before dividing, since integer division would otherwise drop the fraction: 1 of 3
    // gives 33, not 0.
    const long long percent = total > 0 ? done * 100 / total : 0;
    std::ostringstream text;
    text << title << "  " << done << " / " << total << " pixels  " << percent << " %";
    return text.str();
}

} // namespace pelarn
