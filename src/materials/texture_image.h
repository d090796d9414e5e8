// A texture source read from an image file and looked up by texture coordinate.
// The picture is stored upside down (row 0 is its bottom row, so v grows upward)
// and rescaled to power-of-two sides, so that one pixel array serves the
// renderer's lookups and the OpenGL texture.
#pragma once
#include <cstdint>
#include <string>

#include <wx/image.h>

#include "materials/gl_texture.h"
#include "materials/lazy_shared_texture.h"
#include "materials/texture_source.h"
#include "util/image_file_header.h"

namespace pelarn {

class texture_image : public texture_source, public gl_texture {
public:
    PELARN_DECLARE_TYPE();

    // The longest side a texture may have. Its pixels are bounded by the memory
    // budget alone (texture_picture_limit): a picture whose header claims more than
    // the memory there is is refused before it is decoded, with the figures.
    static constexpr std::uint32_t max_image_side = 16384;
    // What reading a texture's picture may take: sixteen bytes a pixel (four
    // decoded, as many again for the flipped copy, and the copy rescaled to
    // power-of-two sides, up to 16/9 of the pixels).
    static picture_size_limit picture_limit();

    texture_image();
    // Loads the file; a failure leaves the texture without a picture but keeps the
    // path, so that a save keeps it and `reload` can try again.
    explicit texture_image(const std::string& filename);
    // Loads the other's file again: a failure to read it passes on.
    texture_image(const texture_image& other);
    texture_image& operator=(const texture_image&) = delete;
    ~texture_image() override;

    texture_image* clone() const override;
    void serialize(document_serializer& s) override;

    // Reads the file and replaces the picture. On failure std::runtime_error
    // "failed to open the texture image '<absolute path>'", followed by ": " and the
    // reason where one is known (a picture beyond the texture limit, a damaged
    // header), and the texture keeps what it had.
    void load(const std::string& filename);
    // Reads the texture's own file again; does nothing without a file name. On
    // failure the old picture stays and the error passes on.
    void reload();
    // Drops the picture, the OpenGL texture and the file name; fires nothing.
    void unload();

    // Usable for lookups: a picture is loaded. The OpenGL texture plays no part.
    bool ok() const { return image_.IsOk() && pixels_ != nullptr; }
    // The absolute path of the image file; empty when none was ever given.
    const std::string& filename() const { return filename_; }
    // Why the file named by `filename` could not be read when the texture has no
    // picture for it; empty otherwise.
    const std::string& load_error() const { return load_error_; }
    // The stored (power-of-two) size; 0 without a picture.
    int width() const { return width_; }
    int height() const { return height_; }
    wxImage image() const { return image_.Copy(); }

    bool uses_uv() const override { return true; }
    // std::logic_error: an image has no colour at a 3D position.
    color_t<float> color_at_position(const vector& position) const override;
    color_t<float> color_at_uv(const uv& coord) const override;
    void differential_at_position(const vector& position, color_t<float>& dx, color_t<float>& dy,
                                  color_t<float>& dz) const override;
    void differential_at_uv(const uv& coord, color_t<float>& du, color_t<float>& dv) const override;
    wxImage thumbnail() const override { return thumbnail_; }
    wxImage large_thumbnail() const override { return large_thumbnail_; }

    // Made from the pixels on first use while the view layer's texture functions are
    // installed (shared_texture_hooks); 0 without a picture or without a view.
    unsigned int gl_texture_id() const override;

private:
    static wxImage read_picture(const std::string& path);
    // Loads the absolute path: from the picture another source decoded from the same
    // file, unchanged since, unless `reread` asks for the file itself.
    void load_absolute(const std::string& path, bool reread);
    void adopt(const std::string& path, const wxImage& picture);
    // Takes pictures already decoded and prepared, possibly shared with other sources.
    void adopt_decoded(const std::string& path, const wxImage& stored, const wxImage& large, const wxImage& small);
    // After a failed read of a file the document names: no picture, path kept.
    void mark_missing(const std::string& path, const std::string& reason);
    void release_gl_texture();

    // Pixel coordinates of a uv, wrapped into the image.
    void to_pixel(const uv& coord, float& px, float& py) const;
    color_t<float> pixel(int x, int y) const;
    color_t<float> bilinear(float px, float py) const;

    std::string filename_;
    std::string load_error_;
    wxImage image_;
    // RGB bytes of image_, row after row; read directly by the lookups.
    const unsigned char* pixels_ = nullptr;
    int width_ = 0;
    int height_ = 0;
    wxImage thumbnail_;
    wxImage large_thumbnail_;
    // The OpenGL texture is a cache of the pixels, made lazily on the GUI thread.
    mutable lazy_shared_texture gl_texture_;
};

} // namespace pelarn
