// How image textures reach OpenGL without including a GL header: the view layer
// installs the functions that make and delete shared textures while at least one
// OpenGL view exists, and removes them when the last view goes. Without them no
// texture is made, and image textures still serve the renderer and thumbnails.
#pragma once
#include <boost/function.hpp>

namespace pelarn {

class shared_texture_hooks {
public:
    // Width and height are powers of two; the pixels are width x height RGB bytes.
    using create_function = boost::function<unsigned int(int width, int height, const unsigned char* rgb)>;
    using delete_function = boost::function<void(unsigned int texture_id)>;

    static shared_texture_hooks& instance();

    shared_texture_hooks(const shared_texture_hooks&) = delete;
    shared_texture_hooks& operator=(const shared_texture_hooks&) = delete;

    // Each installation starts a new generation: texture names of an earlier one
    // belong to a context that is gone and are never used or deleted again.
    void install(create_function create, delete_function remove);
    void uninstall();

    bool installed() const { return !create_.empty(); }
    unsigned int generation() const { return generation_; }

    // 0 when nothing is installed; a failure of the view layer passes on.
    unsigned int create(int width, int height, const unsigned char* rgb) const;
    // Deletes a texture made in the given generation; others are ignored.
    void remove(unsigned int texture_id, unsigned int generation) const;

private:
    shared_texture_hooks() = default;

    create_function create_;
    delete_function remove_;
    unsigned int generation_ = 0;
};

} // namespace pelarn
