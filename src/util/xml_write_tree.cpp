/*
 * Builds a document as linked nodes in memory and writes it out as indented XML. Children and
 * attributes hang on their element by index, with none as the end of a chain, while names are
 * interned and text goes to a shared store. Setting a text or an attribute also notes whether XML
 * 1.1 is needed, which must be known before the first byte, as the declaration comes first. write
 * then walks the tree and passes everything through an emitter, which escapes, indents and hands
 * chunks to a sink; to_bytes and write_file differ only in that sink.
 */
#include "util/xml_write_tree.h"

#include <algorithm>
#include <stdexcept>
#include <utility>
#include <vector>

#include "util/atomic_file_writer.h"
#include "util/error.h"
#include "util/xml_string.h"

namespace pelarn {

namespace xml_write_tree_detail {

// The top bit of a node's tag marks a text and the low 31 bits hold the name id, so ids have to
// stay below 0x80000000.
constexpr std::uint32_t has_text_flag = 1u << 31;
constexpr std::uint32_t name_mask = has_text_flag - 1;
constexpr std::size_t flush_size = std::size_t(1) << 20;
constexpr char32_t replacement_character = 0xFFFD;
constexpr const char* declaration = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\" ?>";
// XML 1.0 cannot carry control characters at all; XML 1.1 carries them as character
// references. A file that holds one (a model name from another program) is written
// as 1.1, which the reader reads back to the same text.
constexpr const char* declaration_1_1 = "<?xml version=\"1.1\" encoding=\"UTF-8\" standalone=\"no\" ?>";

// Whether a text holds a character only XML 1.1 can carry: a C0 control other than
// the three blanks (NUL is carried by neither). C1 controls XML 1.0 carries as they are.
bool needs_xml_1_1(std::string_view text)
{
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 && byte != '\t' && byte != '\n' && byte != '\r' && byte != 0) return true;
    }
    return false;
}

// Takes the digits from the lowest four bits up and puts each in front: 0x1F gives F, then 1F. The
// test for an empty string lets the loop run once for zero.
std::string character_reference(char32_t c)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string hex;
    for (char32_t v = c; v != 0 || hex.empty(); v >>= 4) hex.insert(hex.begin(), digits[v & 0xF]);
    return "&#x" + hex + ";";
}

bool is_blank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// Writes the pretty-printed form, buffered, and keeps the printer's state that a
// text of blanks leaves behind.
class emitter {
public:
    // With `xml_1_1`, controls are written as character references (and the
    // characters XML 1.1 reads as line ends, U+0085 and U+2028, too).
    emitter(const std::function<void(std::string_view)>& sink, bool xml_1_1) : sink_(sink), xml_1_1_(xml_1_1)
    {
        buffer_.reserve(flush_size);
    }

    // The size is checked after appending, so a chunk can be longer than flush_size by most of its
    // last piece, and a sink must not count on a fixed size.
    void raw(std::string_view bytes)
    {
        buffer_ += bytes;
        if (buffer_.size() >= flush_size) flush();
    }

    void flush()
    {
        if (!buffer_.empty()) sink_(buffer_);
        buffer_.clear();
    }

    // Skipping uses up the flag, so a text of blanks suppresses one line break and no more.
    void new_line()
    {
        if (skip_new_line_)
            skip_new_line_ = false;
        else
            raw("\n");
    }

    // The shortening also serves one call only. A level of 1 shortened by 2 is held at 0.
    void indent(int level)
    {
        level = std::max(0, level - shortening_);
        shortening_ = 0;
        for (int i = 0; i < level; ++i) raw("  ");
    }

    // Text content: & < > and carriage returns are escaped.
    void text(std::string_view text)
    {
        escaped(text, false);
        note_blanks(text);
    }

    // Attribute values: & < " and the three blanks that are no space.
    void attribute_value(std::string_view value) { escaped(value, true); }

private:
    // Looks at the text as it was set, not at its escaped form. An empty text, or one with a
    // character other than a blank, leaves the state as it was.
    void note_blanks(std::string_view text)
    {
        for (char c : text)
            if (!is_blank(c)) return;
        const std::size_t last_break = text.find_last_of("\r\n");
        if (last_break == std::string_view::npos) return;
        skip_new_line_ = true;
        // Half the blanks after the break, rounded up: a line feed and three spaces have size 4
        // and last_break 0, so 4 / 2 = 2 levels go, and a following element at level 3 is indented
        // by one.
        shortening_ = static_cast<int>((text.size() - last_break - 1 + 1) / 2);
    }

    // Copies plain bytes in runs: each escape first writes the run that began at plain, then moves
    // plain past the character it replaces. The run still open at the end is written after the
    // loop.
    void escaped(std::string_view text, bool in_attribute)
    {
        std::size_t plain = 0; // start of the bytes not yet written
        std::size_t i = 0;
        while (i < text.size()) {
            const auto byte = static_cast<unsigned char>(text[i]);
            const char* escape = nullptr;
            if (byte >= 0x80) {
                const std::size_t start = i;
                // decode_utf8 moves i past the character, which is why the branches here continue
                // without the ++i below. A true U+FFFD takes three bytes, so a replacement
                // character that used up one byte stands for a byte that could not be decoded.
                const char32_t c = decode_utf8(text, i);
                if (c == 0xFFFE || c == 0xFFFF) refuse();
                if (xml_1_1_ && ((c >= 0x80 && c <= 0x9F) || c == 0x2028)) {
                    raw(text.substr(plain, start - plain));
                    raw(character_reference(c));
                    plain = i;
                    continue;
                }
                // Bytes that are no UTF-8 would read back as another text.
                if (c == replacement_character && i - start == 1) refuse();
                continue;
            }
            switch (byte) {
            case '&': escape = "&amp;"; break;
            case '<': escape = "&lt;"; break;
            case '>': escape = in_attribute ? nullptr : "&gt;"; break;
            case '"': escape = in_attribute ? "&quot;" : nullptr; break;
            // A parser turns a bare carriage return into a line feed, in text as well as in
            // attributes, so it goes out as a reference in both.
            case '\r': escape = "&#xD;"; break;
            // Parsing turns raw line feeds and tabs in an attribute value into spaces; in text
            // they come back unchanged.
            case '\n': escape = in_attribute ? "&#xA;" : nullptr; break;
            case '\t': escape = in_attribute ? "&#x9;" : nullptr; break;
            default:
                if (byte < 0x20 || (byte == 0x7F && xml_1_1_)) {
                    // Under XML 1.0 each control that gets here is refused, under 1.1 only NUL.
                    if (!xml_1_1_ || byte == 0) refuse();
                    raw(text.substr(plain, i - plain));
                    raw(character_reference(byte));
                    plain = i + 1;
                }
            }
            if (escape) {
                raw(text.substr(plain, i - plain));
                raw(escape);
                plain = i + 1;
            }
            ++i;
        }
        raw(text.substr(plain));
    }

    [[noreturn]] static void refuse()
    {
        PELARN_THROW(std::runtime_error, "cannot write XML: invalid or illegal XML character");
    }

    // Held by reference, so the function passed in has to outlive the emitter.
    const std::function<void(std::string_view)>& sink_;
    std::string buffer_;
    bool xml_1_1_ = false;
    bool skip_new_line_ = false;
    int shortening_ = 0;
};

} // namespace xml_write_tree_detail

xml_write_tree::xml_write_tree(const std::string& namespace_uri, const std::string& root_name)
    : namespace_uri_(namespace_uri)
{
    // Pushed before any other node, so that the root has the index 0 that root() returns.
    nodes_.push_back({names_.intern(root_name), none, none, none, none, 0, nullptr});
}

xml_write_tree::index xml_write_tree::append_element(index parent, std::string_view name)
{
    node& p = nodes_[parent];
    if (p.tag & xml_write_tree_detail::has_text_flag)
        PELARN_THROW(std::logic_error, "an element with text gets no child elements");
    const std::size_t n = nodes_.size();
    // Indexes stop short of none, which has to stay free to mean "no node".
    if (n >= none - 1) PELARN_THROW(std::runtime_error, "too many XML nodes");
    const auto child = static_cast<index>(n);
    const std::uint32_t name_id = names_.intern(name);
    nodes_.push_back({name_id, none, none, none, none, 0, nullptr});
    // Looked up again so that the links are set through a reference taken after the array grew.
    // last_child saves walking the siblings on each append.
    node& q = nodes_[parent];
    if (q.last_child == none)
        q.first_child = child;
    else
        nodes_[q.last_child].next_sibling = child;
    q.last_child = child;
    return child;
}

void xml_write_tree::set_attribute(index element, std::string_view name, std::string_view value)
{
    const std::uint32_t name_id = names_.intern(name);
    // Both flags move one way only: replacing the value later does not take them back.
    needs_xml_1_1_ = needs_xml_1_1_ || xml_write_tree_detail::needs_xml_1_1(value);
    carries_every_text_ = carries_every_text_ && is_document_text(value) && is_utf8(value);
    texts_.add_text(value);
    const auto length = static_cast<std::uint32_t>(value.size());
    // Kept in the order of their names, as the library writes them.
    std::uint32_t* link = &nodes_[element].first_attribute;
    // link points at the field that leads to the current entry, either the element's
    // first_attribute or an entry's next, so an insertion at the head, in the middle or at the end
    // is the same write.
    while (*link != none) {
        attribute_entry& a = attributes_[*link];
        if (a.name == name_id) {
            a.length = length;
            a.value = texts_.text();
            return;
        }
        // The names are compared, not their ids. With a and c present, b stops at c and is linked
        // between the two.
        if (names_.name(a.name) > name) break;
        link = &a.next;
    }
    // The new entry takes over the old target of link before link is turned to it. link may point
    // into attributes_, so the push_back must leave earlier entries where they are.
    const auto added = static_cast<std::uint32_t>(attributes_.size());
    attributes_.push_back({name_id, *link, length, texts_.text()});
    *link = added;
}

void xml_write_tree::set_text(index element, std::string_view text)
{
    node& e = nodes_[element];
    if (e.first_child != none) PELARN_THROW(std::logic_error, "an element with child elements gets no text");
    if (text.size() > 0xFFFFFFFFu) PELARN_THROW(std::runtime_error, "XML text too long");
    needs_xml_1_1_ = needs_xml_1_1_ || xml_write_tree_detail::needs_xml_1_1(text);
    carries_every_text_ = carries_every_text_ && is_document_text(text) && is_utf8(text);
    texts_.add_text(text);
    // Set for an empty text too: the element then gets a start and an end tag instead of the short
    // empty form, and append_element refuses children under it.
    e.tag |= xml_write_tree_detail::has_text_flag;
    e.text = texts_.text();
    e.text_length = static_cast<std::uint32_t>(text.size());
}

void xml_write_tree::write(const std::function<void(std::string_view)>& sink) const
{
    xml_write_tree_detail::emitter out(sink, needs_xml_1_1_);
    out.raw(needs_xml_1_1_ ? xml_write_tree_detail::declaration_1_1 : xml_write_tree_detail::declaration);
    const auto name_of = [this](const node& e) { return names_.name(e.tag & xml_write_tree_detail::name_mask); };
    // Depth-first without recursion: one frame per open element, holding the
    // child to write next; the depth of the stack is the indentation level.
    std::vector<std::pair<index, index>> open;
    // Writes the start tag and pushes a frame only for an element with text or children; an empty
    // one is finished here and needs no closing.
    const auto start = [&](index n) {
        const node& e = nodes_[n];
        out.new_line();
        out.indent(static_cast<int>(open.size()));
        out.raw("<");
        out.raw(name_of(e));
        if (n == root() && !namespace_uri_.empty()) {
            out.raw(" xmlns=\"");
            out.attribute_value(namespace_uri_);
            out.raw("\"");
        }
        for (std::uint32_t a = e.first_attribute; a != none; a = attributes_[a].next) {
            const attribute_entry& entry = attributes_[a];
            out.raw(" ");
            out.raw(names_.name(entry.name));
            out.raw("=\"");
            out.attribute_value(std::string_view(entry.value ? entry.value : "", entry.length));
            out.raw("\"");
        }
        const bool has_text = (e.tag & xml_write_tree_detail::has_text_flag) != 0;
        if (!has_text && e.first_child == none) {
            out.raw("/>");
            return;
        }
        out.raw(">");
        if (has_text) out.text(std::string_view(e.text ? e.text : "", e.text_length));
        open.emplace_back(n, e.first_child);
    };
    start(root());
    while (!open.empty()) {
        auto& [n, next] = open.back();
        if (next != none) {
            // next refers into open, and start may push a frame and move the others. So the child
            // is copied and next advanced before the call.
            const index child = next;
            next = nodes_[child].next_sibling;
            start(child);
            continue;
        }
        const node& e = nodes_[n];
        // An element with text closes on its own line. The element's frame is still on the stack,
        // hence the - 1: the root closes with one frame open, at level 0.
        if (e.first_child != none) {
            out.new_line();
            out.indent(static_cast<int>(open.size()) - 1);
        }
        out.raw("</");
        out.raw(name_of(e));
        out.raw(">");
        open.pop_back();
    }
    // The last line break is written whatever a text of blanks before it left.
    out.raw("\n");
    // The emitter does not flush on destruction, so without this call the bytes still in its
    // buffer would be lost.
    out.flush();
}

std::string xml_write_tree::to_bytes() const
{
    std::string bytes;
    write([&bytes](std::string_view chunk) { bytes += chunk; });
    return bytes;
}

void xml_write_tree::write_file(const std::string& path) const
{
    atomic_file_writer file(path);
    write([&file](std::string_view chunk) { file.write(chunk.data(), chunk.size()); });
    // Reached only when write has returned: a refused character throws first, at a point where
    // earlier chunks may already have gone to the writer.
    file.commit();
}

} // namespace pelarn
