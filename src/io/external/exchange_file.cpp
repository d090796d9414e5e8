/*
 * Common ground of the exchange-format handlers, from file to document and back. On the way in, a
 * file's text is loaded with UTF-16 refused and a UTF-8 mark removed, oddities found while parsing
 * become warnings, and finished models are handed over to the document and hung in the model tree.
 * On the way out, the finished text replaces the target file through an atomic writer, and the
 * document is compared with what a format can hold, to name what would be lost. The functions keep
 * no state of their own between calls, but the hand-over and the comparison work on the one shared
 * document.
 */
#include "io/external/exchange_file.h"

#include <sys/stat.h>

#include <algorithm>
#include <stdexcept>
#include <string_view>

#include <wx/intl.h>

#include "core/document.h"
#include "io/external/numbers_read_as_zero.h"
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
#include "util/error.h"
#include "util/input_file.h"
#include "util/string_functions.h"
#include "util/warnings.h"

namespace pelarn::exchange_file {

namespace {

// Text that is UTF-16 without a byte-order mark shows a zero byte in every other
// place as long as it writes Latin letters, digits and punctuation, which every
// exchange format's keywords are: at least three in four of the first pairs have
// their zero on one side, and hardly any on the other.
bool looks_like_bare_utf16(std::string_view text)
{
    // Only the first 512 bytes, 256 pairs, are sampled, so the cost doesn't grow with the file.
    const std::size_t pairs = std::min<std::size_t>(text.size(), 512) / 2;
    if (pairs < 2) return false;
    std::size_t even_zeros = 0;
    std::size_t odd_zeros = 0;
    for (std::size_t i = 0; i < pairs; ++i) {
        even_zeros += text[2 * i] == '\0' ? 1 : 0;
        odd_zeros += text[2 * i + 1] == '\0' ? 1 : 0;
    }
    // With 256 pairs, "mostly" needs 192 zeros or more and "hardly" allows up to 32. With the
    // minimum of 2 pairs, both must have their zero on one side and neither on the other.
    const auto mostly = [pairs](std::size_t n) { return n * 4 >= pairs * 3; };
    const auto hardly = [pairs](std::size_t n) { return n * 8 <= pairs; };
    // Zeros in the odd places mean little-endian text, in the even places big-endian. A run of
    // nothing but zero bytes fills both sides, fails "hardly" and isn't taken for UTF-16.
    return (mostly(odd_zeros) && hardly(even_zeros)) || (mostly(even_zeros) && hardly(odd_zeros));
}

} // namespace

void take_text_encoding(std::string& text, const std::string& path, const std::string& what)
{
    const std::string_view bytes(text);
    // A text shorter than the mark gives a shorter piece that compares unequal, so an empty file
    // passes through unchanged.
    const bool utf16_mark = bytes.substr(0, 2) == "\xFF\xFE" || bytes.substr(0, 2) == "\xFE\xFF";
    if (utf16_mark || looks_like_bare_utf16(bytes))
        PELARN_THROW(std::runtime_error, "cannot read " + what + " \"" + path_excerpt(path) +
                                             "\": the file is UTF-16 text; save it as UTF-8 to read it");
    // Editors that write UTF-8 often put the byte-order mark in front of the first
    // line; it is no part of the text. A rare file pays for the move.
    if (bytes.substr(0, 3) == "\xEF\xBB\xBF") text.erase(0, 3);
}

bool read_text(const std::string& path, const std::string& what, std::string& text)
{
    // Only a missing file is "not opened"; anything else that is no regular file (a
    // pipe, which a plain open would wait on for ever) is refused by the check.
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return false;
    text = read_regular_file(path, max_document_file_size, what);
    // An encoding refusal leaves as an exception, while false is kept for a file that stat can't
    // find; the caller words that error itself.
    take_text_encoding(text, path, what);
    return true;
}

void warn_no_faces(const std::string& path, const std::string& reason)
{
    warn(to_std_string(wxString::Format(_("no faces read from '%s': %s"), to_wx_string(path), to_wx_string(reason))));
}

void warn_numbers_read_as_zero(const std::string& path, const numbers_read_as_zero& read_as_zero)
{
    if (read_as_zero.lines == 0) return;
    const char* what = "\" holds a number that is not finite as a float, read as 0";
    if (read_as_zero.first_kind == text_cursor::field::cut_short)
        what = "\" holds a number cut short by other text, read as 0";
    else if (read_as_zero.first_kind == text_cursor::field::none)
        what = "\" holds a value that is no number, read as 0";
    // The quote opened before the excerpt is closed by the first character of `what`, so each
    // wording has to begin with one.
    std::string text = "\"" + path + "\": line " + std::to_string(read_as_zero.first_line) + " \"" +
                       line_excerpt_at(read_as_zero.first_text, read_as_zero.first_column) + what;
    // Can't wrap below zero, as a count of 0 has returned above. Three lines noted give "(and in 2
    // more lines)", two give "(and in 1 more line)".
    const std::size_t more = read_as_zero.lines - 1;
    if (more > 0) text += " (and in " + std::to_string(more) + (more == 1 ? " more line)" : " more lines)");
    warn(text);
}

std::string changed_text(const std::string& what, const std::string& text, const std::string& written)
{
    return "the " + what + " \"" + line_excerpt(text) + "\" is written as \"" + line_excerpt(written) +
           "\", which the format can hold";
}

void warn_changed_texts(const std::string& path, const std::vector<std::string>& texts)
{
    for (const std::string& text : texts) warn("\"" + path + "\": " + text);
}

std::string replace_with(const std::string& path, const std::string& text)
{
    // Held by pointer so that the writer can be built inside the try and still be used after it.
    std::unique_ptr<atomic_file_writer> writer;
    try {
        writer = std::make_unique<atomic_file_writer>(path);
    } catch (const std::runtime_error& e) {
        // Only a runtime_error from opening the writer becomes a returned refusal. Exceptions from
        // the write or the commit pass through to the caller.
        return message_of_error_text(e.what());
    }
    writer->write(text.data(), text.size());
    writer->commit();
    return std::string();
}

void close_new_mesh_edit(polygon_mesh_elements& edit)
{
    // Fetched before the release, because the mesh is still updated after the edit has ended.
    polygon_mesh* mesh = edit.mesh();
    edit.set_record(false);
    edit.release();
    // An unbound mesh: its orgpos already equals pos.
    mesh->update_after_edit(true);
}

void add_to_document(std::vector<imported_model>& models)
{
    for (imported_model& m : models) {
        // Ownership leaves the vector here: its entries stay, but with empty items. Models enter
        // in vector order, so a parent from the same batch that stands earlier is already in the
        // document when its child is attached.
        model* item = m.item.release();
        document::instance().add_data(item);
        (m.parent ? m.parent : model::root())->add_child(item);
    }
}

namespace {

bool has_uvs(const polygon_mesh& mesh)
{
    // Looks only at the corners a face uses and stops at the first uv that differs from the
    // default. A mesh whose uvs all equal the default counts as having none.
    for (const face& f : mesh.faces()) {
        for (int k = 0; k < f.angle_count; ++k)
            if (f.uv_list[static_cast<std::size_t>(k)] != uv()) return true;
    }
    return false;
}

// "a", "a and b", "a, b and c", in the user's language: the list goes into a
// warning the log shows.
std::string word_list(const std::vector<const char*>& words)
{
    wxString text;
    for (std::size_t i = 0; i < words.size(); ++i) {
        if (i > 0) text += i + 1 == words.size() ? _(" and ") : _(", ");
        // The words arrive only marked for translation and are looked up here, when the list is
        // built.
        text += wxGetTranslation(words[i]);
    }
    return to_std_string(text);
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
            // The two missing callbacks mean opposite things: without keeps_material every
            // material counts as lost, without keeps_every_layer no layer is reported.
            if (!content.keeps_material || !content.keeps_material(m))
                materials = true;
            else if (content.keeps_every_layer && !content.keeps_every_layer(m))
                textures = true;
        }
    }
    if (const texture_source_list* list = find_texture_source_list()) {
        // Stopping once textures is true also keeps a later, kept texture from setting it back to
        // false.
        for (int i = 0; i < list->size() && !textures; ++i)
            textures = !content.keeps_texture || !content.keeps_texture(*list->at(i));
    }
    const model* root = model::root();
    for (const model* m : model::all()) {
        if (m == root) continue;
        // Asked first, so a light or camera that the format does write isn't reported as lost. The
        // type tests below see only models that stay behind.
        if (content.writes_model && content.writes_model(*m)) {
            // A written mesh under a group loses its place in the tree, even though its own shape
            // is saved.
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
    if (materials) words.push_back(wxTRANSLATE("materials"));
    if (textures) words.push_back(wxTRANSLATE("textures"));
    if (uvs) words.push_back(wxTRANSLATE("texture coordinates"));
    if (lights) words.push_back(wxTRANSLATE("lights"));
    if (cameras) words.push_back(wxTRANSLATE("cameras"));
    if (skeletons) words.push_back(wxTRANSLATE("skeletons"));
    if (template_planes) words.push_back(wxTRANSLATE("template planes"));
    if (tree) words.push_back(wxTRANSLATE("the model tree"));
    if (other_models) words.push_back(wxTRANSLATE("other models"));
    // When nothing is lost the list is empty, and so is the returned string.
    return word_list(words);
}

} // namespace pelarn::exchange_file
