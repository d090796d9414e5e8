/*
 * Makes a mesh name fit one group line and notes alterations.
 */
#include "io/external/obj_file_info.h"

#include <algorithm>

#include "io/external/exchange_file.h"

namespace pelarn {

std::string obj_file_info::group_name(const std::string& name)
{
    std::string written = name;
    std::replace_if(written.begin(), written.end(), [](char c) { return c == '\r' || c == '\n'; }, ' ');
    // On all blanks the search gives npos, which min cuts to the size, so everything is erased.
    written.erase(0, std::min(written.find_first_not_of(" \t"), written.size()));
    if (written.empty()) written = exchange_file::unnamed_item_name;
    if (written != name) changed_names.push_back(exchange_file::changed_text("group name", name, written));
    return written;
}

} // namespace pelarn
