#include "materials/texture_image.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <mutex>
#include <stdexcept>
#include <vector>

#include <sys/stat.h>

#include "core/document.h"
#include "io/document_serializer.h"
#include "io/image_file_property.h"
#include "materials/empty_thumbnail.h"
#include "materials/image_handlers.h"
#include "materials/nearest_power_of_two.h"
#include "util/error.h"
#include "util/string_functions.h"
#include "util/warnings.h"

namespace pelarn {

PELARN_REGISTER_TYPE(texture_image)

namespace {

constexpr float byte_scale = 1.0f / 255.0f;

// What makes two reads of a picture the same: the file itself (its device and inode,
// whatever name or link it is reached by) as it was last changed. Sixty textures
// naming one picture through sixty links or spellings of its path decode it once.
struct texture_file_stamp {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::int64_t modified = 0;
    std::uint64_t size = 0;
    bool operator==(const texture_file_stamp& o) const
    {
        return device == o.device && inode == o.inode && modified == o.modified && size == o.size;
    }
};

// What one file decodes to, shared by every texture source that names it: 250
// sources of one 2048 x 2048 picture hold one copy of its pixels, not 250. The
// images are reference counted and never changed in place; an entry whose pixels
// no source holds any more is dropped at the next lookup.
struct decoded_texture_file {
    texture_file_stamp stamp;
    wxImage stored;
    wxImage large;
    wxImage small;
};

std::mutex decoded_textures_lock;

std::vector<decoded_texture_file>& decoded_textures()
{
    static std::vector<decoded_texture_file> files;
    return files;
}

bool held_by_sources(const wxImage& image)
{
    const wxObjectRefData* data = image.GetRefData();
    return data && data->GetRefCount() > 1;
}

// The identity of the file the path leads to now; false for no regular file.
bool read_texture_file_stamp(const std::string& path, texture_file_stamp& stamp)
{
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return false;
    stamp.device = static_cast<std::uint64_t>(info.st_dev);
    stamp.inode = static_cast<std::uint64_t>(info.st_ino);
    stamp.modified = static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
    stamp.size = static_cast<std::uint64_t>(info.st_size);
    return true;
}

} // namespace

texture_image::texture_image() : thumbnail_(empty_thumbnail()) {}

texture_image::texture_image(const std::string& filename) : texture_image()
{
    try {
        load(filename);
    } catch (const std::exception& e) {
        mark_missing(absolute_path(filename), e.what());
    }
}

texture_image::texture_image(const texture_image& other) : texture_source(other), thumbnail_(empty_thumbnail())
{
    load(other.filename_);
}

texture_image::~texture_image()
{
    release_gl_texture();
}

texture_image* texture_image::clone() const
{
    return new texture_image(*this);
}

picture_size_limit texture_image::picture_limit()
{
    return {max_image_side, std::uint64_t(max_image_side) * max_image_side, 16};
}

wxImage texture_image::read_picture(const std::string& path)
{
    return read_picture_file(path, picture_limit(), "failed to open the texture image '" + path_excerpt(path) + "'");
}

void texture_image::load(const std::string& filename)
{
    load_absolute(absolute_path(filename), false);
}

void texture_image::load_absolute(const std::string& path, bool reread)
{
    texture_file_stamp stamp;
    const bool stamped = read_texture_file_stamp(path, stamp);
    bool shared = false;
    if (stamped && !reread) {
        const std::lock_guard<std::mutex> hold(decoded_textures_lock);
        std::vector<decoded_texture_file>& files = decoded_textures();
        files.erase(std::remove_if(files.begin(), files.end(),
                                   [](const decoded_texture_file& f) { return !held_by_sources(f.stored); }),
                    files.end());
        for (const decoded_texture_file& f : files) {
            if (!(f.stamp == stamp)) continue;
            adopt_decoded(path, f.stored, f.large, f.small);
            shared = true;
            break;
        }
    }
    if (!shared) {
        // Read before anything is dropped, so a failed read leaves the old picture.
        const wxImage picture = read_picture(path);
        adopt(path, picture);
        if (stamped) {
            // A file read again replaces what an earlier read of it left to share:
            // a file rewritten in place with its size and time put back has the
            // same stamp, and the sources loading it from now on get the new pixels.
            const std::lock_guard<std::mutex> hold(decoded_textures_lock);
            std::vector<decoded_texture_file>& files = decoded_textures();
            files.erase(std::remove_if(files.begin(), files.end(),
                                       [&stamp](const decoded_texture_file& f) { return f.stamp == stamp; }),
                        files.end());
            files.push_back({stamp, image_, large_thumbnail_, thumbnail_});
        }
    }
    raise_property_changed("filename", boost::any(filename_));
    raise_property_changed("thumbnail");
    raise_property_changed("large_thumbnail");
}

void texture_image::adopt(const std::string& path, const wxImage& picture)
{
    const int w = nearest_power_of_two(picture.GetWidth());
    const int h = nearest_power_of_two(picture.GetHeight());
    wxImage stored = picture.Mirror(false);
    if (stored.GetWidth() != w || stored.GetHeight() != h) stored.Rescale(w, h, wxIMAGE_QUALITY_HIGH);
    wxImage large = picture.Scale(large_thumbnail_size, large_thumbnail_size, wxIMAGE_QUALITY_HIGH);
    wxImage small = large.Scale(thumbnail_size, thumbnail_size, wxIMAGE_QUALITY_HIGH);
    adopt_decoded(path, stored, large, small);
}

void texture_image::adopt_decoded(const std::string& path, const wxImage& stored, const wxImage& large,
                                  const wxImage& small)
{
    release_gl_texture();
    filename_ = path;
    load_error_.clear();
    image_ = stored;
    pixels_ = image_.GetData();
    width_ = stored.GetWidth();
    height_ = stored.GetHeight();
    large_thumbnail_ = large;
    thumbnail_ = small;
}

void texture_image::reload()
{
    if (filename_.empty()) return;
    // Read from the file, not from the picture shared by file identity: a file
    // rewritten in place may keep its size and modification time.
    load_absolute(filename_, true);
}

void texture_image::unload()
{
    release_gl_texture();
    image_.Destroy();
    pixels_ = nullptr;
    width_ = 0;
    height_ = 0;
    thumbnail_ = empty_thumbnail();
    large_thumbnail_ = empty_thumbnail();
    filename_.clear();
    load_error_.clear();
}

void texture_image::mark_missing(const std::string& path, const std::string& reason)
{
    unload();
    filename_ = path;
    load_error_ = reason;
    warn("the texture image is left out: " + message_of_error_text(reason));
}

void texture_image::serialize(document_serializer& s)
{
    if (s.is_serializing())
        write_image_file_name(s, filename_);
    else
        read_image_file_name(
            s, [this](const std::string& path) { load(path); },
            [this](const std::string& path, const std::string& reason) { mark_missing(path, reason); });
    document_data::serialize(s);
}

void texture_image::release_gl_texture()
{
    gl_texture_.release();
}

unsigned int texture_image::gl_texture_id() const
{
    return ok() ? gl_texture_.id(width_, height_, pixels_) : 0;
}

color_t<float> texture_image::color_at_position(const vector&) const
{
    PELARN_THROW(std::logic_error, "color picking by 3d pos isn't supported!");
}

void texture_image::differential_at_position(const vector&, color_t<float>&, color_t<float>&, color_t<float>&) const
{
    PELARN_THROW(std::logic_error, "color differential by 3d pos isn't supported!");
}

void texture_image::to_pixel(const uv& coord, float& px, float& py) const
{
    // A coordinate that is not a number would index outside the pixels.
    const float u = std::isfinite(coord.u) ? coord.u : 0.0f;
    const float v = std::isfinite(coord.v) ? coord.v : 0.0f;
    const float w = static_cast<float>(width_);
    const float h = static_cast<float>(height_);
    px = w * (u - std::floor(u));
    py = h * (v - std::floor(v));
    if (!(px < w)) px = w - 1.0f;
    if (!(py < h)) py = h - 1.0f;
}

color_t<float> texture_image::pixel(int x, int y) const
{
    const unsigned char* p = pixels_ + (static_cast<std::size_t>(y) * width_ + x) * 3;
    return color_t<float>(p[0] * byte_scale, p[1] * byte_scale, p[2] * byte_scale);
}

color_t<float> texture_image::bilinear(float px, float py) const
{
    // The filter stops at the right and top edges rather than wrapping.
    const int x0 = static_cast<int>(px);
    const int y0 = static_cast<int>(py);
    const int x1 = x0 + 1 == width_ ? x0 : x0 + 1;
    const int y1 = y0 + 1 == height_ ? y0 : y0 + 1;
    const float a = px - static_cast<float>(x0);
    const float b = py - static_cast<float>(y0);
    return (pixel(x0, y0) * (1.0f - a) + pixel(x1, y0) * a) * (1.0f - b) +
           (pixel(x0, y1) * (1.0f - a) + pixel(x1, y1) * a) * b;
}

color_t<float> texture_image::color_at_uv(const uv& coord) const
{
    if (!ok()) return color_t<float>();
    float px = 0.0f;
    float py = 0.0f;
    to_pixel(coord, px, py);
    return bilinear(px, py);
}

void texture_image::differential_at_uv(const uv& coord, color_t<float>& du, color_t<float>& dv) const
{
    if (!ok()) {
        du = color_t<float>();
        dv = color_t<float>();
        return;
    }
    float px = 0.0f;
    float py = 0.0f;
    to_pixel(coord, px, py);
    // Forward differences per texture unit; 0 at the last column and the last row.
    const float next_x = px + 1.0f < static_cast<float>(width_) ? px + 1.0f : px;
    const float next_y = py + 1.0f < static_cast<float>(height_) ? py + 1.0f : py;
    const color_t<float> here = bilinear(px, py);
    du = (bilinear(next_x, py) - here) * static_cast<float>(width_);
    dv = (bilinear(px, next_y) - here) * static_cast<float>(height_);
}

} // namespace pelarn
