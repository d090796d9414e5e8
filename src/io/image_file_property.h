// An image file that a document object names (a texture's picture, a template
// plane's picture): stored relative to the document, opened from its absolute form.
// A picture that cannot be read while the document opens must not stop the opening:
// the object keeps the path it was given, so the next save writes it again unchanged,
// and it reports why the picture is missing.
#pragma once
#include <functional>
#include <string>

namespace pelarn {

class document_serializer;

// Writes `path` under "filename", relative to the document; no picture writes "".
void write_image_file_name(document_serializer& s, const std::string& path);

// Reads "filename" and hands its absolute form to `load`. When the file cannot be read,
// `missing` gets the path and the reason instead. Nothing happens for an empty name.
void read_image_file_name(document_serializer& s, const std::function<void(const std::string&)>& load,
                          const std::function<void(const std::string& path, const std::string& reason)>& missing);

} // namespace pelarn
