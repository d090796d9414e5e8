#include "io/external/exchange_file.h"

#include <sys/stat.h>

#include "core/document.h"
#include "materials/material.h"
#include "materials/material_lists.h"
#include "materials/texture_source.h"
#include "models/camera.h"
#include "models/group_model.h"
#include "models/model.h"
#include "models/polygon_mesh.h"
#include "models/polygon_mesh_elements.h"
#include "models/root_model.h"
#include "models/skeleton/skeleton.h"
#include "models/template_plane.h"
#include "rendering/rendering_light.h"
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

namespace {

bool has_uvs(const polygon_mesh& mesh)
{
    for (const face& f : mesh.faces()) {
        for (int k = 0; k < f.angle_count; ++k)
            if (f.uv_list[static_cast<std::size_t>(k)].uv != uv()) return true;
    }
    return false;
}

// "a", "a and b", "a, b and c".
std::string word_list(const std::vector<const char*>& words)
{
    std::string text;
    for (std::size_t i = 0; i < words.size(); ++i) {
        if (i > 0) text += i + 1 == words.size() ? " and " : ", ";
        text += words[i];
    }
    return text;
}

} // namespace

std::string content_left_out(const format_content& content)
{
    bool materials = false;
    bool textures = false;
    bool uvs = false;
    bool lights = false;
    bool cameras = false;
    bool skeletons = false;
    bool template_planes = false;
    bool tree = false;
    bool other_models = false;
    if (const material_list* list = find_material_list()) {
        for (int i = 0; i < list->size(); ++i) {
            const material& m = *list->at(i);
            if (!content.keeps_material || !content.keeps_material(m))
                materials = true;
            else if (content.keeps_every_layer && !content.keeps_every_layer(m))
                textures = true;
        }
    }
    if (const texture_source_list* list = find_texture_source_list()) {
        for (int i = 0; i < list->size() && !textures; ++i)
            textures = !content.keeps_texture || !content.keeps_texture(*list->at(i));
    }
    const model* root = model::root();
    for (const model* m : model::all()) {
        if (m == root) continue;
        if (content.writes_model && content.writes_model(*m)) {
            if (m->parent() && m->parent() != root) tree = true;
            if (!content.keeps_uvs && !uvs) {
                if (const auto* mesh = dynamic_cast<const polygon_mesh*>(m)) uvs = has_uvs(*mesh);
            }
        } else if (dynamic_cast<const rendering_light*>(m)) {
            lights = true;
        } else if (dynamic_cast<const camera*>(m)) {
            cameras = true;
        } else if (dynamic_cast<const skeleton*>(m)) {
            skeletons = true;
        } else if (dynamic_cast<const template_plane*>(m)) {
            template_planes = true;
        } else if (dynamic_cast<const group_model*>(m)) {
            tree = true;
        } else {
            other_models = true;
        }
    }
    std::vector<const char*> words;
    if (materials) words.push_back("materials");
    if (textures) words.push_back("textures");
    if (uvs) words.push_back("texture coordinates");
    if (lights) words.push_back("lights");
    if (cameras) words.push_back("cameras");
    if (skeletons) words.push_back("skeletons");
    if (template_planes) words.push_back("template planes");
    if (tree) words.push_back("the model tree");
    if (other_models) words.push_back("other models");
    return word_list(words);
}

} // namespace pelarn::exchange_file
