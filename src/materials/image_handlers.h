// wxImage reads files only through registered format handlers; headless runs
// (tests, --render) have no application start-up that registers them. Every picture
// the program reads goes through `read_picture_file`, which learns the picture's
// size from its header before any decoder allocates for it.
#pragma once
#include <string>

#include <wx/image.h>

#include "util/image_file_header.h"

namespace pelarn {

// Registers every wxImage format handler once, the program's own PNM reader in place
// of the toolkit's (see pnm_image_handler); later calls do nothing.
void ensure_image_handlers();

// Reads a picture of any format the toolkit reads, decoded by the first handler that
// takes the file, as wxImage::LoadFile of any type would. Before it is decoded the
// picture must be a regular file whose header names a size within `limit` that fits
// in memory (require_decodable_image). Failures throw std::runtime_error: `failure`
// alone for a missing file, a folder or a file no handler reads, else
// "<failure>: <reason>".
wxImage read_picture_file(const std::string& path, const picture_size_limit& limit, const std::string& failure);

} // namespace pelarn
