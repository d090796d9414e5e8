/*
 * Carries materials and meshes between the open document and a Metasequoia text. A save collects
 * the material lines first, numbering the materials as it goes, then has each mesh write itself
 * against those numbers, and replaces the file with the finished text in one go. A load takes the
 * contents that prepare_load kept for the same path, or reads them on the spot, and moves them
 * into the document as materials with their images first and objects last. Both directions reach
 * the materials through the registered lists, not through parameters.
 */
#include "io/external/mqo_file_handler.h"

#include <locale>
#include <sstream>
#include <stdexcept>

#include "core/document.h"
#include "io/external/exchange_file.h"
#include "io/external/mqo_file_info.h"
#include "io/external/mqo_file_reader.h"
#include "materials/material_lists.h"
#include "materials/mqo_serializable_material.h"
#include "materials/normal_material.h"
#include "materials/texture.h"
#include "materials/texture_image.h"
#include "models/mqo_serializable_model.h"
#include "models/polygon_mesh.h"
#include "util/error.h"
#include "util/error_context.h"
#include "util/warnings.h"

namespace pelarn {

namespace mqo_handler_detail {

constexpr const char* mqo_eol = "\r\n";

} // namespace mqo_handler_detail

mqo_file_handler::mqo_file_handler() = default;

mqo_file_handler::~mqo_file_handler() = default;

// Tests models and materials by the same interface casts that save uses, so what the user is told
// of agrees with what gets written.
std::string mqo_file_handler::content_left_out() const
{
    exchange_file::format_content content;
    content.writes_model = [](const model& m) { return dynamic_cast<const mqo_serializable_model*>(&m) != nullptr; };
    content.keeps_uvs = true;
    content.keeps_material = [](const material& m) {
        return dynamic_cast<const mqo_serializable_material*>(&m) != nullptr;
    };
    // The reference cast throws std::bad_cast for a material without the interface, so this may be
    // asked only about materials that keeps_material has accepted.
    content.keeps_every_layer = [](const material& m) {
        return dynamic_cast<const mqo_serializable_material&>(m).mqo_keeps_every_layer();
    };
    // Images reach the file only by name, in the material lines that use them; other
    // sources (the procedural textures) have no place in it.
    content.keeps_texture = [](const texture_source& t) {
        // Each question walks the material list anew; without a registered list no line can name
        // the image, so the answer is false.
        const material_list* materials = find_material_list();
        if (!materials) return false;
        for (int i = 0; i < materials->size(); ++i) {
            const auto* line = dynamic_cast<const mqo_serializable_material*>(materials->at(i));
            if (line && line->mqo_names_image(t)) return true;
        }
        return false;
    };
    return exchange_file::content_left_out(content);
}

void mqo_file_handler::save(const std::string& path)
{
    const char* const eol = mqo_handler_detail::mqo_eol;
    material_list* materials = find_material_list();
    file_path_ = path;

    std::ostringstream out;
    // The classic locale keeps "." as the decimal point and leaves out digit grouping, whatever
    // the program's global locale is.
    out.imbue(std::locale::classic());
    out.setf(std::ios::fixed, std::ios::floatfield);
    out << "Metasequoia Document" << eol << "Format Text Ver 1.0" << eol << eol;

    mqo_file_info info(path);
    // The material lines are held back in their own stream because their count stands ahead of
    // them in the chunk.
    std::ostringstream lines;
    lines.imbue(std::locale::classic());
    int count = 0;
    if (materials) {
        for (material* m : *materials) {
            auto* writer = dynamic_cast<mqo_serializable_material*>(m);
            if (!writer) {
                // A material that cannot write itself gets -1 and uses up no number: of three
                // materials whose second has no writer, the numbers are 0, -1 and 1, matching the
                // positions of the lines in the chunk.
                info.material_indices[m] = -1;
                continue;
            }
            writer->write_mqo_material(lines, info);
            info.material_indices[m] = count++;
            lines << eol;
        }
    }
    out << "Material " << count << " {" << eol << lines.str() << eol << "}" << eol;
    // The meshes come after the loop above because they share `info`, whose material numbers are
    // complete only then.
    for (model* m : model::all()) {
        if (auto* writer = dynamic_cast<mqo_serializable_model*>(m)) writer->write_mqo(out, info);
    }
    out << "Eof" << eol;
    const std::string refusal = exchange_file::replace_with(path, out.str());
    if (!refusal.empty()) PELARN_THROW(std::runtime_error, "cannot open mqo file + '" + path_excerpt(path) + "': " + refusal);
    exchange_file::warn_changed_texts(path, info.changed_texts);
}

// Gives the warnings of the read as well as its contents, so a prepared load warns once, while
// preparing, and not again when load takes the contents.
mqo_file_reader::contents mqo_file_handler::read_file(const std::string& path)
{
    std::string text;
    if (!exchange_file::read_text(path, "mqo file", text))
        PELARN_THROW(std::runtime_error, "failed to open mqo file '" + path_excerpt(path) + "'");
    file_path_ = path;
    mqo_file_reader reader(path);
    mqo_file_reader::contents read;
    try {
        read = reader.read(text);
    } catch (const std::exception& e) {
        PELARN_THROW(std::runtime_error, failure_in(e, "", path));
    }
    exchange_file::warn_numbers_read_as_zero(path, read.read_as_zero);
    // One message for each kind, however many slots the file holds that are wrong.
    for (const line_warnings* gathered : {&read.slots, &read.cut_lists})
        if (!gathered->empty()) warn(gathered->message("\"" + path + "\": "));
    std::size_t faces = 0;
    // The cast holds because the reader puts nothing but polygon_mesh objects in the list. Entries
    // with two corners became loose edges, so an object made only of those adds nothing to the
    // sum.
    for (const exchange_file::imported_model& m : read.objects)
        faces += static_cast<const polygon_mesh*>(m.item.get())->face_count();
    if (faces == 0)
        exchange_file::warn_no_faces(path, read.objects.empty() ? "the file holds no Object chunk"
                                                                : "its Object chunks hold no face with three or four corners");
    return read;
}

void mqo_file_handler::prepare_load(const std::string& path)
{
    // The lambda runs within this call, so capturing `this` is enough. If the read throws, nothing
    // stays prepared, since the old contents are dropped first.
    prepared_.prepare(path, [this](const std::string& p) { return read_file(p); });
}

void mqo_file_handler::load(const std::string& path, bool /*importing*/)
{
    // Both lists are checked before the prepared contents are taken, so this failure leaves those
    // contents and the document untouched.
    material_list* materials = find_material_list();
    texture_source_list* sources = find_texture_source_list();
    if (!materials || !sources) PELARN_THROW(std::logic_error, "the material lists are not registered");
    mqo_file_reader::contents read = prepared_.take(path, [this](const std::string& p) { return read_file(p); });

    // Everything is read: now it goes in, each addition its own undo step.
    document& doc = document::instance();
    std::vector<texture_image*> images;
    // The plain pointers are gathered up front because the owners in read.images turn null on
    // release, while later layers may still use the same image.
    for (const auto& image : read.images) images.push_back(image.get());
    std::vector<bool> image_added(read.images.size(), false);
    for (mqo_file_reader::material_entry& entry : read.materials) {
        normal_material* m = entry.material.get();
        for (const mqo_file_reader::layer& l : entry.layers) {
            texture_image* image = images[l.image];
            // An image enters the document with the first layer that uses it. If two materials
            // both use image 0, the first adds it and the second only gets a new texture pointing
            // at it.
            if (!image_added[l.image]) {
                doc.add_data(read.images[l.image].release());
                sources->push_back(image);
                image_added[l.image] = true;
            }
            auto* layer = new texture;
            doc.add_data(layer);
            layer->set_name(image->name());
            layer->set_source(image);
            layer->set_texture_type(l.type);
            m->textures().push_back(layer);
        }
        // The reader suspended the thumbnail when it made the material; the hold ends only now
        // that the last layer is attached.
        m->set_suspend_thumbnail(false);
        doc.add_data(entry.material.release());
        materials->push_back(m);
    }
    // Objects go in last: their faces already point at the materials released above, which kept
    // their addresses when ownership moved.
    exchange_file::add_to_document(read.objects);
}

} // namespace pelarn
