/*
 * Turns names, materials and texture paths of the document into what an MQO text can hold. The
 * writers of one export share a single object, so names taken and numbers given by one are seen by
 * the next. Replaced characters, default names and dropped textures are noted for the later
 * warning; numbers added to make a name unique are not.
 */
#include "io/external/mqo_file_info.h"

#include <algorithm>
#include <filesystem>
#include <stdexcept>

#include "io/external/exchange_file.h"
#include "util/error.h"

namespace pelarn {

mqo_file_info::mqo_file_info(std::string path) : file_path(std::move(path)) { material_indices[nullptr] = -1; }

// The insert tests and claims a name in one step. After "box" and "box2", a second "box" finds
// "box2" taken and becomes "box3".
std::string mqo_file_info::unique_name(std::set<std::string>& names, const std::string& name)
{
    if (names.insert(name).second) return name;
    for (unsigned long long n = 2;; ++n) {
        std::string candidate = name + std::to_string(n);
        if (names.insert(candidate).second) return candidate;
    }
}

// Different names can come out alike here, as a"b and a'b do, so uniqueness has to be settled on
// the result.
std::string mqo_file_info::quotable_name(const char* what, const std::string& name)
{
    std::string written = name.empty() ? std::string(exchange_file::unnamed_item_name) : name;
    std::replace(written.begin(), written.end(), '"', '\'');
    if (written != name) changed_texts.push_back(exchange_file::changed_text(what, name, written));
    return written;
}

bool mqo_file_info::texture_path(const std::string& path, const std::string& material, std::string& written)
{
    written = make_relative_path(path);
    if (written.find_first_of("\r\n\"") != std::string::npos) {
        changed_texts.push_back("the texture \"" + exchange_file::line_excerpt(path) + "\" of the material \"" +
                                exchange_file::line_excerpt(material) +
                                "\" is left out: the format cannot hold a line end or a double quote in a path");
        return false;
    }
    // front() needs a text that is not empty, which make_relative_path ensures by throwing
    // otherwise.
    if (written.front() == '~') written = "./" + written;
    return true;
}

// Uses find because operator[] would insert 0, the number of the first material written.
int mqo_file_info::material_index(const material* m) const
{
    const auto it = material_indices.find(m);
    return it == material_indices.end() ? -1 : it->second;
}

std::string mqo_file_info::directory() const
{
    return std::filesystem::path(file_path).parent_path().string();
}

// Works on the text of the paths alone, without looking at the disk: from "/w/out/a.mqo",
// "/w/tex/b.png" becomes "../tex/b.png".
std::string mqo_file_info::make_relative_path(const std::string& path) const
{
    const std::filesystem::path relative =
        std::filesystem::path(path).lexically_normal().lexically_relative(std::filesystem::path(directory()).lexically_normal());
    if (relative.empty()) PELARN_THROW(std::runtime_error, "make_relative_path failed");
    return relative.string();
}

} // namespace pelarn
