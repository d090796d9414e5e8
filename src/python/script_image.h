// The value behind the script class `image`: an 8-bit RGB picture of the toolkit
// (wxImage), held by value in its Python object.
//
// Rule: copies are deep. wxImage copies share their pixels, so a copy made by
// assignment would let one script image change another; this class copies the
// pixels whenever it is copied. An image without data is never handed to the
// toolkit's own calls (they assert on it): callers ask `has_data` first.
#pragma once
#include <wx/image.h>

namespace pelarn::py {

class script_image {
public:
    script_image() = default;
    explicit script_image(const wxImage& picture) : picture_(deep_copy(picture)) {}
    script_image(const script_image& other) : picture_(deep_copy(other.picture_)) {}
    script_image& operator=(const script_image& other)
    {
        if (this != &other) picture_ = deep_copy(other.picture_);
        return *this;
    }

    bool has_data() const { return picture_.IsOk(); }
    int width() const { return has_data() ? picture_.GetWidth() : 0; }
    int height() const { return has_data() ? picture_.GetHeight() : 0; }
    wxImage& picture() { return picture_; }
    const wxImage& picture() const { return picture_; }

private:
    static wxImage deep_copy(const wxImage& picture) { return picture.IsOk() ? picture.Copy() : wxImage(); }

    wxImage picture_;
};

} // namespace pelarn::py
