/*
 * Converts a picture's path to its stored form and back through the document singleton, leaving
 * the opening and the fallback to the caller's callbacks.
 */
#include "io/image_file_property.h"

#include <exception>

#include "core/document.h"
#include "io/document_serializer.h"

namespace pelarn {

void write_image_file_name(document_serializer& s, const std::string& path)
{
    // There is no relative form of "no file".
    s.write_property("filename", path.empty() ? std::string() : document::instance().relative_path(path));
}

void read_image_file_name(document_serializer& s, const std::function<void(const std::string&)>& load,
                          const std::function<void(const std::string& path, const std::string& reason)>& missing)
{
    const std::string stored = s.read_property("filename", std::string());
    if (stored.empty()) return;
    // Starts as the stored text, so a failed conversion still gives `missing` a path; after
    // conversion, a failed `load` reports the absolute one.
    std::string path = stored;
    try {
        path = document::instance().absolute_path_from_loading_file(stored);
        load(path);
    } catch (const std::exception& e) {
        missing(path, e.what());
    }
}

} // namespace pelarn
