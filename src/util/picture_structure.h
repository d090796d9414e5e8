// What a picture file is refused for before the toolkit's decoder sees it, beyond its
// size: only what that decoder could not read either and would spend real time on.
// The decoders themselves run in a process of their own (picture_decoder), so a
// fault of theirs costs one picture and needs no check here; but a decoder that
// refused a picture is ended, and a damaged file found here costs no process. libpng
// takes a chunk's length as it stands and reads on, a few bytes at a time, over data
// the file does not have: a 102-byte file claiming a chunk of 1.8 GB kept it busy for
// a minute. A PNG whose critical chunk fails its checksum, whose compressed data
// cannot begin as it does, or which has no image data or no end, libpng refuses too.
#pragma once
#include <string>
#include <string_view>

#include "util/image_file_header.h"

namespace pelarn {

// Why the toolkit's decoder of `format` is not given the file's bytes, as a phrase
// ("its chunk \"IDAT\" claims 1879048192 bytes, past the end of the file", "its chunk
// \"IDAT\" is damaged: its checksum does not match its data"); empty for any other
// file.
std::string picture_structure_fault(std::string_view bytes, picture_format format);

} // namespace pelarn
