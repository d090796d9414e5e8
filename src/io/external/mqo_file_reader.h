// Reads a Metasequoia text document ("Format Text Ver 1.0") into materials, texture
// images and meshes that are not yet in the document: a file that fails anywhere
// leaves nothing behind, and the handler adds what was read only once all of it is.
//
// The rules it keeps: face material numbers count from this file's first material;
// faces are stored turned over with v flipped (the format winds the other way and
// counts v from the top); objects are placed in the model tree by their depth; a
// texture file named twice in one file gives one image. Every count the file gives
// is checked against the bytes that follow before memory is taken for it, and every
// index is checked before it reaches a mesh.
//
// Texture images are read while the file is read, through a loader the caller may
// replace (the fuzz harness reads none); an image that cannot be read only leaves
// its layer out.
//
// Numbers are read by the number rule of the exchange readers
// (text_cursor::number_field_here): one that is not finite as a float, or cut short
// by other text, reads as 0 and is noted for a warning, and the values after it are
// read on. A vertex list ends at the first token that is no number; then the rest
// of its chunk is passed over and the object read on, its faces that name vertices
// past the end left out, and a warning names the line, the object and what was lost.
// Every other slot that holds a number (an object item, a material attribute, a
// face's groups, the unused count of a vertex list) is read by the same rule, whole
// numbers by its integer form (text_cursor::integer_field_here): a field there that
// is no number leaves what the slot had, and so does a slot that ends before it
// holds the numbers it needs (a UV group keeps the corners it gives, the rest at 0);
// a warning names the line, the item and the field. A face's group is closed at its
// ")" with any nested ones, or, left open, at the next group's opening or the end of
// its line, with a warning: the groups after it and the next face are read on; a
// field beyond the numbers it takes is passed over with a warning. What follows a
// face's groups is the next face or, after the last, the chunk's "}": anything else
// there (a stray or doubled group) is refused naming its line, wherever the face
// stands in its chunk. The
// header's version, the counts of materials and faces and a face's corners carry the
// structure: a field there that is no whole number refuses the file naming its line,
// as does every other refusal. Warnings are gathered per file (line_warnings), so a
// file of many bad slots reads in time linear in its size and says a few lines.
#pragma once
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "io/external/exchange_file.h"
#include "io/external/line_warnings.h"
#include "io/external/numbers_read_as_zero.h"
#include "materials/texture_type.h"
#include "models/mesh_records.h"

namespace pelarn {

class normal_material;
class polygon_mesh;
class text_cursor;
class texture_image;

class mqo_file_reader {
public:
    // A texture image the file names, read and named after its file.
    using image_loader = std::function<std::unique_ptr<texture_image>(const std::string& absolute_path)>;

    struct layer {
        pelarn::texture_type type = pelarn::texture_type::Diffuse;
        // Index into `contents::images`.
        std::size_t image = 0;
    };
    struct material_entry {
        std::unique_ptr<normal_material> material;
        std::vector<layer> layers;
    };
    struct contents {
        // Declared before what refers to them, so they are destroyed last.
        std::vector<std::unique_ptr<texture_image>> images;
        std::vector<material_entry> materials;
        std::vector<exchange_file::imported_model> objects;
        // The lines whose numbers were read as 0.
        numbers_read_as_zero read_as_zero;
        // What else a warning should tell of the read, each to be said of the file:
        // the slots that hold no number or too few, and the groups left open
        // ("line 7 ...: \"M\" of a face of object ... holds ..."); the vertex
        // lists cut short ("line 9 ...: the vertex list of object ... ends at ...").
        line_warnings slots;
        line_warnings cut_lists;
    };

    // `file_path` is where relative texture names are found.
    explicit mqo_file_reader(std::string file_path);
    ~mqo_file_reader();
    mqo_file_reader(const mqo_file_reader&) = delete;
    mqo_file_reader& operator=(const mqo_file_reader&) = delete;

    void set_image_loader(image_loader loader) { load_image_ = std::move(loader); }

    // std::runtime_error with the format's messages; std::invalid_argument for a
    // mirror axis the mesh does not have.
    contents read(std::string_view text);

private:
    void read_header(text_cursor& in);
    void read_material(text_cursor& in);
    void add_texture_layer(material_entry& entry, pelarn::texture_type type, const std::string& file_name);
    polygon_mesh* read_object(text_cursor& in, polygon_mesh* previous, long long& depth);
    // Where a vertex list ended at a token that is no number.
    struct vertex_list_cut {
        bool cut = false;
        long long line = 0;
        // The warning's quote of the line and the token, built only when the warning
        // is shown.
        std::string line_excerpt;
        std::string token;
    };
    // After blanks, a number field by the number rule; false, the cursor after the
    // blanks, when none starts there.
    bool read_number(text_cursor& in, float& value);
    // Up to `count` numbers; `on_line`: none past the end of the line.
    int read_numbers(text_cursor& in, float* values, int count, bool on_line = false);
    // A slot that holds numbers, as a warning names it: its own name and what it
    // belongs to ("facet" of object "o").
    struct slot_name {
        std::string_view name;
        const std::string& owner;
        // A slot inside a face's group, which the opening of the next group ends too.
        bool group = false;
    };
    // What a slot that ends before it holds the numbers it needs does with those it
    // has: keeps what it had (a colour), or takes them, the rest left as they were
    // (the uvs of a face).
    enum class short_slot { keeps, takes };
    // The numbers of a slot, `count` of them at most: after blanks, number fields up
    // to the first that is no number, which is warned of. `values` takes them only
    // when each field read is a number; false, `values` as it was, when one is not.
    // A slot that ends early (the end of the text, a byte of `ends`, another group's
    // opening) with fewer than `needed` numbers is warned of, and `values` takes
    // what it has only by short_slot::takes.
    bool read_slot_numbers(text_cursor& in, float* values, int count, int needed, short_slot short_one,
                           slot_name slot, std::string_view ends);
    // After blanks, a whole number by the integer form of the rule; false, `value` as
    // it was, when the field is no whole number, which is warned of unless the slot
    // is empty. A field cut short or too large is passed over; one that does not
    // start as a number is left where it stands, for the structure to read.
    bool read_slot_integer(text_cursor& in, long long& value, slot_name slot, std::string_view ends);
    // After blanks, a count that carries the structure (of materials, of faces): false,
    // the cursor where the field starts, when the field is no whole number.
    static bool read_count(text_cursor& in, long long& value);
    // Whether the cursor stands at the opening of a face's optional group ("UV(").
    static bool at_group_opening(const text_cursor& in);
    // After a face group's values: passes over what is left of it up to its ")",
    // with nested groups; one left open, which the end of the line or the next
    // group's opening meets first, is warned of and closed there. A field beyond the
    // `takes` numbers of the group is warned of unless `said`: the slot was warned of.
    void close_group(text_cursor& in, slot_name slot, int takes, bool said);
    // A warning about the line that holds `at`, its text after the line's quote
    // built only when the warning is shown.
    template <class Text>
    void warn_at(const char* at, Text text);
    // Says that the field at `in` is no number for the slot; it keeps what it had.
    void warn_no_number(const text_cursor& in, slot_name slot, std::string_view field, bool whole);
    // Says that the slot whose numbers start at `at` ended holding `held` of them.
    void warn_too_few(const char* at, slot_name slot, int held, int needed, short_slot short_one);
    // The line that holds the cursor, for a refusal: " in line N".
    std::string in_line(const text_cursor& in);
    std::string in_line(std::size_t offset);
    void read_vertex_chunk(text_cursor& in, std::vector<vertex>& vertices, vertex_list_cut& cut,
                           const std::string& object_label);
    // The faces and loose edges of an object, each with the offset of its entry in
    // the text, so that a refusal of its indices names its line.
    struct object_faces {
        std::vector<face> faces;
        std::vector<std::size_t> face_offsets;
        std::vector<edge> loose_edges;
        std::vector<std::size_t> edge_offsets;
    };
    // Leaves out the faces and loose edges of a cut object that name vertices past
    // the end of its list, and says what the cut lost.
    void report_cut(const vertex_list_cut& cut, const std::string& object_name, std::size_t vertex_count,
                    object_faces& read);
    void read_bvertex_chunk(text_cursor& in, std::vector<vertex>& vertices, const std::string& object_label);
    void read_face_chunk(text_cursor& in, object_faces& read, const std::string& object_label);
    void skip_chunk(text_cursor& in);
    model* parent_of(const polygon_mesh* mesh) const;

    std::string file_path_;
    image_loader load_image_;
    // The whole text of the read under way, and where the lines of its notes and
    // warnings are found as the read goes on.
    std::string_view text_;
    line_locator lines_;
    contents read_;
    // How many slot warnings this reader has given, shown or counted.
    std::size_t slot_warnings_ = 0;
    // The images this read made, by absolute path.
    std::map<std::string, std::size_t> loaded_sources_;
    // Each mesh read so far and the model it goes under (null: the root).
    std::map<const polygon_mesh*, model*> parents_;
};

} // namespace pelarn
