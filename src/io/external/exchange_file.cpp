#include "io/external/exchange_file.h"

#include <sys/stat.h>

#include "core/document.h"
#include "models/model.h"
#include "models/polygon_mesh.h"
#include "models/polygon_mesh_elements.h"
#include "models/root_model.h"
#include "util/atomic_file_writer.h"
#include "util/input_file.h"

namespace pelarn::exchange_file {

bool read_text(const std::string& path, const std::string& what, std::string& text)
{
    // Only a missing file is "not opened"; anything else that is no regular file (a
    // pipe, which a plain open would wait on for ever) is refused by the check.
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return false;
    text = read_regular_file(path, max_document_file_size, what);
    return true;
}

bool replace_with(const std::string& path, const std::string& text)
{
    std::unique_ptr<atomic_file_writer> writer;
    try {
        writer = std::make_unique<atomic_file_writer>(path);
    } catch (const std::runtime_error&) {
        return false;
    }
    writer->write(text.data(), text.size());
    writer->commit();
    return true;
}

void close_new_mesh_edit(polygon_mesh_elements& edit)
{
    polygon_mesh* mesh = edit.mesh();
    edit.set_record(false);
    edit.release();
    // An unbound mesh: its orgpos already equals pos.
    mesh->update_after_edit(true);
}

void add_to_document(std::vector<imported_model>& models)
{
    for (imported_model& m : models) {
        model* item = m.item.release();
        document::instance().add_data(item);
        (m.parent ? m.parent : model::root())->add_child(item);
    }
}

} // namespace pelarn::exchange_file
