// OpenEXR files of the renderer's colour images: half-float RGBA through the
// library's RGBA interface, alpha written as 1 and dropped when read.
#pragma once
#include <string>

namespace pelarn {

class hdri;

class exr_file {
public:
    // A file that cannot be opened or lacks the OpenEXR magic number throws
    // std::invalid_argument and leaves the image as it was; a library failure, also
    // a data window wider or taller than max_image_dimension, throws
    // std::runtime_error and leaves the image empty.
    static void read(const std::string& path, hdri& image);

    // The size of the file's data window, read from its header alone; false when the
    // file cannot be read as far as that.
    static bool read_size(const std::string& path, int& width, int& height);

    // PIZ compressed, increasing y. An image wider or taller than max_image_dimension
    // is refused like any library failure, so every file written here reads back.
    // The file is replaced only once it is complete: a failure leaves an existing
    // file as it was.
    static void write(const std::string& path, const hdri& image);
};

} // namespace pelarn
