// The size of the renderer's image, as the scene's cameras read it to draw the film
// they would render. The renderer installs itself as the source when it is made, so
// models read the size without depending on the renderer's class.
#pragma once
#include <boost/function.hpp>

namespace pelarn {

class renderer_image_size {
public:
    // The size of a new renderer's image, reported while no source is installed.
    static constexpr int default_width = 400;
    static constexpr int default_height = 300;

    static int width();
    static int height();

    // (width out, height out); an empty function uninstalls the source.
    static void set_source(boost::function<void(int&, int&)> source);
};

} // namespace pelarn
