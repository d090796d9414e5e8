// The renderer of material thumbnails: a private renderer, used for nothing else,
// that shows a material on the thumbnail sphere under the default lights. Each
// thumbnail is a complete render in the calling thread, so it never waits for nor
// disturbs the document's render.
#pragma once
#include <memory>

#include <wx/image.h>

namespace pelarn {

class pelarn_renderer;
class rendering_material;

class thumbnail_renderer {
public:
    // Where the camera looks from at the sphere (radius 500 at the origin).
    static constexpr float camera_x = 500.0f;
    static constexpr float camera_y = 550.0f;
    static constexpr float camera_z = 1500.0f;
    static constexpr int anti_alias = 2;

    thumbnail_renderer();
    thumbnail_renderer(const thumbnail_renderer&) = delete;
    thumbnail_renderer& operator=(const thumbnail_renderer&) = delete;
    ~thumbnail_renderer();

    // The material on the sphere as an 8-bit image of width x height. A render that
    // fails gives a black image of that size: a thumbnail never stops the material
    // that asks for it.
    wxImage render(const rendering_material& material, int width, int height);

    pelarn_renderer& renderer() { return *renderer_; }

    // Makes the program-wide thumbnail renderer and hands it to the materials.
    static void install();
    // Takes it from the materials again and deletes it (program exit).
    static void uninstall();

private:
    void prepare_once();

    std::unique_ptr<pelarn_renderer> renderer_;
    bool prepared_ = false;
};

} // namespace pelarn
