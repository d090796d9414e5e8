/*
 * Answers each size query by asking the installed source anew, with the defaults standing in while
 * there is none.
 */
#include "rendering/renderer_image_size.h"

namespace pelarn {

namespace {

// The function-local static is built on first use, so set_source works even during another file's
// static initialisation.
boost::function<void(int&, int&)>& source_function()
{
    static boost::function<void(int&, int&)> source;
    return source;
}

void current_size(int& width, int& height)
{
    width = renderer_image_size::default_width;
    height = renderer_image_size::default_height;
    if (const auto& source = source_function()) source(width, height);
}

} // namespace

int renderer_image_size::width()
{
    int w = 0;
    int h = 0;
    current_size(w, h);
    return w;
}

int renderer_image_size::height()
{
    int w = 0;
    int h = 0;
    current_size(w, h);
    return h;
}

void renderer_image_size::set_source(boost::function<void(int&, int&)> source)
{
    source_function() = std::move(source);
}

} // namespace pelarn
