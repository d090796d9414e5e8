// A reference image standing in the scene, such as a drawing to model after: a
// textured rectangle as many world units wide and high as the image has pixels,
// centred on the model's origin at z = 0; the model's transform places it. It has no
// elements, is not rendered, and is saved with the path of its image (relative to
// the document).
//
// The picture is held as a wxImage, so loading works without a display; the OpenGL
// texture is made from it at the first draw while a view exists (as image textures
// do), so "loaded" means a picture is held, not that a texture exists.
//
// A document whose template image has moved still opens: the plane keeps its stored
// path (saved again unchanged) and no picture, and load_error says why.
#pragma once
#include <string>
#include <vector>

#include <wx/image.h>

#include "core/uv.h"
#include "materials/lazy_shared_texture.h"
#include "models/model.h"

namespace pelarn {

class template_plane : public model {
public:
    PELARN_DECLARE_TYPE();

    // The side of the thumbnail of the property panel, in pixels.
    static constexpr int thumbnail_side = 96;

    template_plane();
    // Loads the file at once; its failure passes on.
    explicit template_plane(const std::string& filename);
    // The model part and the alpha; the image is read again from the file.
    template_plane(const template_plane& other);
    template_plane& operator=(const template_plane&) = delete;
    ~template_plane() override;

    model* clone() const override;
    void serialize(document_serializer& s) override;
    void draw(model_view_drawing& d) override;
    bool hit_test(const screen_point& point, int range, int element_kinds, model_view& view, int* element_id,
                  int* layer, float* depth) override;
    vector selection_center(bool selected_only, int* count) const override;
    wxImage icon() const override;

    // Reads the image file (a relative name against the working folder). On failure
    // std::runtime_error "failed to open the template image '<absolute path>'" and
    // the template keeps the picture it had. Raises "filename" and "thumbnail";
    // records nothing.
    void load(const std::string& filename);
    // Drops the picture, the texture and the file name; raises nothing.
    void unload();
    // A picture is loaded.
    bool ok() const { return image_width_ > 0; }
    // Absolute; empty when none was given.
    const std::string& filename() const { return filename_; }
    // Why the image the document names could not be read; empty otherwise.
    const std::string& load_error() const { return load_error_; }
    wxImage thumbnail() const { return thumbnail_; }
    int image_width() const { return image_width_; }
    int image_height() const { return image_height_; }
    // The texture's picture: the image upside down at power-of-two sides.
    const wxImage& scaled_image() const { return scaled_image_; }
    float alpha() const { return alpha_; }
    void set_alpha(const float& alpha);

    // The four corners, top-left first and counter-clockwise, with their texture
    // coordinates; in local coordinates or, with local false, global ones.
    void corners(std::vector<vector>& points, std::vector<uv>& coords, bool local) const;
    // The shared OpenGL texture, made on first use while a view exists; 0 otherwise.
    unsigned int texture_id() const;

private:
    // The document names an image that cannot be read: keep the name, say why.
    void mark_missing(const std::string& path, const std::string& reason);

    std::string filename_;
    std::string load_error_;
    wxImage scaled_image_;
    wxImage thumbnail_;
    mutable lazy_shared_texture texture_;
    int image_width_ = 0;
    int image_height_ = 0;
    float alpha_ = 1.0f;
};

} // namespace pelarn
