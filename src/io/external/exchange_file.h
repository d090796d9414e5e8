// What the OBJ, MQO and DXF handlers share around their formats: reading a whole
// file into memory, replacing a file with a written text, and handing the models of
// a finished import to the document.
//
// The rule they keep: an import reads and checks the whole file and builds every
// object outside the document before the first one goes in, so that a file that
// fails leaves the open document as it was; an export writes the whole text first
// and replaces the old file only once it is complete on disk.
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "util/error.h"

namespace pelarn {

class material;
class model;
struct numbers_read_as_zero;
class polygon_mesh_elements;
class texture_source;

namespace exchange_file {

// The text as the readers take it: a leading UTF-8 byte-order mark is dropped, and
// UTF-16 text (with either byte-order mark, or plainly UTF-16 without one) is
// refused with std::runtime_error naming `what` and the path, since every reader
// would find nothing it knows in it.
void take_text_encoding(std::string& text, const std::string& path, const std::string& what);

// False when the file cannot be opened (the caller raises its format's message);
// std::runtime_error when it is no regular file, too large or UTF-16 text. The text
// comes through take_text_encoding.
bool read_text(const std::string& path, const std::string& what, std::string& text);

// Says that a file gave no faces, naming it and why ("no faces read from '<path>':
// <reason>"), as a warning: the import itself goes on as its format says, but a
// user who opened a file of nothing should learn that from the file, not from an
// empty scene.
void warn_no_faces(const std::string& path, const std::string& reason);

// Says that numbers of the file were read as 0 by the number rule, naming the file,
// the first line that held one and how many more did; nothing when none was. Such a
// position or uv would poison every computation of its mesh, and a user who finds a
// corner at the origin should learn why from the file.
void warn_numbers_read_as_zero(const std::string& path, const numbers_read_as_zero& read_as_zero);

// A line of a file as a message quotes it: the excerpt rule of every message, with
// each byte beyond ASCII shown as "?", since the file's encoding is not known.
inline std::string line_excerpt(std::string_view line)
{
    return text_excerpt(line, excerpt_bytes::ascii);
}

// A line as a message quotes it about the field that starts `column` bytes into it:
// the line's excerpt when that shows where the field starts, else an excerpt from a
// little before the field, from the start of a word, after "...", which shows it. A long material line or
// face entry is then quoted where its slot stands, not where the excerpt of its
// first bytes stops.
inline std::string line_excerpt_at(std::string_view line, std::size_t column)
{
    // Bytes of the text before the field that the later excerpt shows.
    constexpr std::size_t context = 16;
    if (column < excerpt_characters || column >= line.size()) return line_excerpt(line);
    // Back to the start of the word there ("power(5.00) col(1 1 inf 1)"), when near.
    std::size_t start = column - context;
    const std::size_t blank = line.substr(0, start).find_last_of(" \t");
    if (blank != std::string_view::npos && start - blank <= context) start = blank + 1;
    return "..." + line_excerpt(line.substr(start));
}

// The name a new item of the document has, which an import gives an object that
// its file names with nothing: what an export writes for an empty name.
constexpr const char* unnamed_item_name = "no name";

// What a warning says of a text that an export writes otherwise than it stands, so
// that it reads back as one text: `what` ("group name") with both forms quoted.
std::string changed_text(const std::string& what, const std::string& text, const std::string& written);
// One warning per such text (or text left out), naming the written file: given once
// the file is written, since a failed export writes nothing.
void warn_changed_texts(const std::string& path, const std::vector<std::string>& texts);

// Empty when the file was replaced. When the target's temporary file cannot be
// created, nothing is written and the reason is returned as the writer gives it,
// with the system's words ("... Read-only file system"), for the caller to put after
// its format's message. std::runtime_error when writing or replacing fails, the old
// file then kept as it was.
std::string replace_with(const std::string& path, const std::string& text);

// Closes the edit of a new mesh outside the document, which keeps no undo record:
// the comparison with the snapshot taken when the edit opened (a copy of every
// array) is left out, and only the update of normals, display mesh and events runs.
void close_new_mesh_edit(polygon_mesh_elements& edit);

// A model of an import and the model it goes under: null for the root, or a model
// earlier in the same list.
struct imported_model {
    std::unique_ptr<model> item;
    model* parent = nullptr;
};

// What a handler read for a path ahead of its load, while the open document was
// still intact (file_handler::prepare_load); the load of the same path takes it.
template <class Content>
class prepared_read {
public:
    template <class Read>
    void prepare(const std::string& path, Read read)
    {
        content_.reset();
        path_.clear();
        content_ = std::make_unique<Content>(read(path));
        path_ = path;
    }
    // The content prepared for the path, else a fresh read of it.
    template <class Read>
    Content take(const std::string& path, Read read)
    {
        std::unique_ptr<Content> content = std::move(content_);
        const bool same = path_ == path;
        path_.clear();
        if (content && same) return std::move(*content);
        return read(path);
    }

private:
    std::string path_;
    std::unique_ptr<Content> content_;
};

// Adds each model to the document and as the last child of its parent, in list
// order, each as its undo steps.
void add_to_document(std::vector<imported_model>& models);

// What an exchange format writes of a document. None of them keeps the model tree
// (every mesh goes out in world coordinates, side by side).
struct format_content {
    // The models it writes.
    std::function<bool(const model&)> writes_model;
    // The materials it keeps; null: none.
    std::function<bool(const material&)> keeps_material;
    // Whether it keeps every texture layer of a material it keeps; null: all.
    std::function<bool(const material&)> keeps_every_layer;
    // The texture sources it keeps; null: none.
    std::function<bool(const texture_source&)> keeps_texture;
    bool keeps_uvs = false;
};

// What the open document holds that a format of that content leaves out, in words
// for the user ("materials, lights and cameras"); empty when the format holds all
// of it.
std::string content_left_out(const format_content& content);

} // namespace exchange_file

} // namespace pelarn
