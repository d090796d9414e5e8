#include "python/gui/text_box_proxy.h"

#include <algorithm>
#include <cstddef>
#include <limits>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <wx/event.h>
#include <wx/toplevel.h>

#include "python/gui/gui_module_order.h"
#include "python/gui/toolkit_values.h"
#include "python/gui/window_factory.h"
#include "python/gui/window_event_connection.h"
#include "python/gui/window_to_python.h"
#include "python/script_integer_caster.h"
#include "util/error.h"
#include "util/string_functions.h"
#include "util/toolkit_symbol.h"

namespace pelarn::py::gui {

py_text_box::py_text_box() { Bind(wxEVT_TEXT, &py_text_box::on_text_changed, this); }

py_text_box::~py_text_box() { Unbind(wxEVT_TEXT, &py_text_box::on_text_changed, this); }

void py_text_box::on_text_changed(wxCommandEvent& event)
{
    if (event.GetEventObject() != this) {
        event.Skip();
        return;
    }
    fire(text_changed, this);
}

text_box_proxy::~text_box_proxy() = default;

long text_box_style(bool multiline) { return multiline ? wxTE_MULTILINE | wxTE_DONTWRAP : 0; }

namespace {

// The toolkit's text-changed event of a box, as its set-text sends it.
void announce_text_change(wxTextCtrl& box)
{
    wxCommandEvent event(wxEVT_TEXT, box.GetId());
    event.SetEventObject(&box);
    box.HandleWindowEvent(event);
}

// GTK gives a window the size wx set for it only when it next lays out the top-level
// window, in its idle work. A multi-line view lays a paragraph out whole, in time
// growing with its length, and after every change of its width twice more (once to
// measure it, once to draw it): a box a script had just made or resized, given a long
// line in the same call, laid that line out five times. Sized first, it lays the line
// out once, at its real width, and measuring and drawing share that layout. The
// toolkit's call is looked up in the running process (wx has loaded the toolkit);
// where it is missing the box is only slower.
void size_box_before_its_text(wxTextCtrl& box)
{
#ifdef __WXGTK3__
    using check_resize_call = void (*)(void*);
    using allocated_call = int (*)(void*);
    static const auto check_resize =
        toolkit_symbol<check_resize_call>("gtk_container_check_resize");
    static const auto allocated_width =
        toolkit_symbol<allocated_call>("gtk_widget_get_allocated_width");
    static const auto allocated_height =
        toolkit_symbol<allocated_call>("gtk_widget_get_allocated_height");
    // Sizing runs wx's size handlers, whose scripts may set a text again.
    static bool sizing = false;
    wxWindow* top = wxGetTopLevelParent(&box);
    if (!box.IsMultiLine() || sizing || !check_resize || !allocated_width || !allocated_height || !top ||
        !top->IsShown())
        return;
    const wxSize size = box.GetSize();
    if (allocated_width(box.GetHandle()) == size.x && allocated_height(box.GetHandle()) == size.y)
        return;
    sizing = true;
    check_resize(top->GetHandle());
    sizing = false;
#else
    (void)box;
#endif
}

// A multi-line view shapes each run of one style of a paragraph at once, and keeps and
// draws its glyphs in arrays as long as the run: for a line of megabytes, arrays of tens
// of megabytes, fresh from the system each time the line is laid out or drawn (a page
// fault per 4 KiB, which cost more than the shaping itself). So every other piece of
// such a line carries a tag that sets no property and changes nothing shown: the
// toolkit then shapes, measures and draws the line piece by piece, in blocks the heap
// reuses. A piece ends after a blank where there is one; else before an ASCII character
// that follows another, never before a combining mark or a joiner; a line with neither
// stays whole. Shaping does not look across a piece's end, so on a long line without
// blanks a kerning pair or ligature may be left out there, once in a piece.
constexpr std::size_t shaping_piece_bytes = 65536;

// Only lines of at least this many bytes go in as pieces. The toolkit counts a line's
// width in 32-bit units of 1/1024 pixel: a line wider than about two million pixels
// is drawn wrongly, in one piece from about four million pixels on, in pieces from
// less (seen at 350,000 letters). A line of a mebibyte is wider than four million
// pixels in any common font, and a shorter one is laid out whole in well under a
// second.
constexpr std::size_t pieces_from_line_bytes = std::size_t(1) << 20;

// The name of the tag in the box's tag table.
constexpr const char* shaping_piece_tag = "pelarn-shaping-piece";

bool is_blank(char c) { return c == ' ' || c == '\t'; }

bool is_ascii(char c) { return static_cast<unsigned char>(c) < 0x80; }

// The last place in (first, last] where a piece may end before text[last] (last is
// before the end of the line), or npos.
std::size_t piece_end_in(std::string_view text, std::size_t first, std::size_t last)
{
    for (std::size_t at = last; at > first; --at)
        if (is_blank(text[at - 1]))
            return at;
    for (std::size_t at = last; at > first; --at)
        if (is_ascii(text[at - 1]) && is_ascii(text[at]))
            return at;
    return std::string_view::npos;
}

// Where the pieces of the long lines of a UTF-8 text end (byte offsets, rising; the
// text's end is not among them). Empty when no line is long.
std::vector<std::size_t> shaping_piece_ends(std::string_view text)
{
    std::vector<std::size_t> ends;
    std::size_t line = 0;
    while (line < text.size()) {
        std::size_t line_end = text.find_first_of("\r\n", line);
        if (line_end == std::string_view::npos)
            line_end = text.size();
        if (line_end - line < pieces_from_line_bytes) {
            line = line_end + 1;
            continue;
        }
        std::size_t piece = line;
        // Windows of half a piece, from half a piece after the piece's start on.
        std::size_t window = piece + shaping_piece_bytes / 2;
        while (line_end - piece > shaping_piece_bytes && window < line_end) {
            const std::size_t last = std::min(window + shaping_piece_bytes / 2, line_end - 1);
            const std::size_t end = piece_end_in(text, window, last);
            if (end == std::string_view::npos) {
                window = last;
                if (last == line_end - 1)
                    break;
                continue;
            }
            ends.push_back(end);
            piece = end;
            window = piece + shaping_piece_bytes / 2;
        }
        line = line_end + 1;
    }
    return ends;
}

// Replaces the text of a multi-line box piece by piece, as described above, and returns
// true; false where the text has no long line or the toolkit's calls are missing (the
// caller then sets the text the toolkit's way). As the toolkit's set-text: the cursor
// goes to the start, the box counts as unmodified, and (announce) the text-changed
// event comes once, after the whole text is in.
bool set_long_lines_in_pieces(wxTextCtrl& box, const wxString& text, bool announce)
{
#ifdef __WXGTK3__
    using get_buffer_call = void* (*)(void*);
    using set_text_call = void (*)(void*, const char*, int);
    using end_iter_call = void (*)(void*, void*);
    using insert_call = void (*)(void*, void*, const char*, int);
    using insert_with_tags_call = void (*)(void*, void*, const char*, int, void*, ...);
    using tag_table_call = void* (*)(void*);
    using lookup_call = void* (*)(void*, const char*);
    using create_tag_call = void* (*)(void*, const char*, const char*, ...);
    static const auto get_buffer = toolkit_symbol<get_buffer_call>("gtk_text_view_get_buffer");
    static const auto set_text = toolkit_symbol<set_text_call>("gtk_text_buffer_set_text");
    static const auto end_iter = toolkit_symbol<end_iter_call>("gtk_text_buffer_get_end_iter");
    static const auto insert = toolkit_symbol<insert_call>("gtk_text_buffer_insert");
    static const auto insert_with_tags =
        toolkit_symbol<insert_with_tags_call>("gtk_text_buffer_insert_with_tags");
    static const auto tag_table = toolkit_symbol<tag_table_call>("gtk_text_buffer_get_tag_table");
    static const auto lookup = toolkit_symbol<lookup_call>("gtk_text_tag_table_lookup");
    static const auto create_tag = toolkit_symbol<create_tag_call>("gtk_text_buffer_create_tag");
    if (!box.IsMultiLine() || !get_buffer || !set_text || !end_iter || !insert || !insert_with_tags || !tag_table ||
        !lookup || !create_tag)
        return false;
    // A text with no long line is set the toolkit's way, unchanged.
    std::size_t longest = 0;
    for (std::size_t at = 0, line = 0; at <= text.length(); ++at)
        if (at == text.length() || text[at] == '\n' || text[at] == '\r') {
            longest = std::max(longest, at - line);
            line = at + 1;
        }
    if (longest * 4 < pieces_from_line_bytes) // a character is at most four bytes
        return false;
    const wxScopedCharBuffer utf8 = text.utf8_str();
    const std::string_view bytes(utf8.data(), utf8.length());
    if (bytes.size() > static_cast<std::size_t>(std::numeric_limits<int>::max()))
        return false;
    const std::vector<std::size_t> ends = shaping_piece_ends(bytes);
    if (ends.empty())
        return false;
    // As the toolkit's set-text: the same text again changes nothing, but is announced.
    if (text == box.GetValue()) {
        if (announce)
            announce_text_change(box);
        return true;
    }
    void* buffer = get_buffer(box.GetConnectWidget());
    void* tag = lookup(tag_table(buffer), shaping_piece_tag);
    if (!tag)
        tag = create_tag(buffer, shaping_piece_tag, static_cast<const char*>(nullptr));
    {
        // The toolkit reports each piece as a change: no handler hears of them.
        wxEventBlocker quiet(&box, wxEVT_TEXT);
        set_text(buffer, "", 0);
        // Room for a text iterator (80 bytes in GTK 3).
        alignas(std::max_align_t) unsigned char iter[256];
        std::size_t start = 0;
        for (std::size_t i = 0; i <= ends.size(); ++i) {
            const std::size_t end = i < ends.size() ? ends[i] : bytes.size();
            end_iter(buffer, iter);
            if (i % 2 == 1)
                insert_with_tags(buffer, iter, bytes.data() + start, static_cast<int>(end - start), tag,
                                 static_cast<void*>(nullptr));
            else
                insert(buffer, iter, bytes.data() + start, static_cast<int>(end - start));
            start = end;
        }
    }
    box.SetInsertionPoint(0);
    box.DiscardEdits();
    if (announce)
        announce_text_change(box);
    return true;
#else
    (void)box;
    (void)text;
    (void)announce;
    return false;
#endif
}

} // namespace

void set_text_box_text(wxTextCtrl& box, const wxString& text, bool announce)
{
    if (!box.IsMultiLine() && text.utf8_str().length() > single_line_text_bytes)
        PELARN_THROW(std::invalid_argument, "a single-line text box holds at most " +
                                                std::to_string(single_line_text_bytes) + " bytes of UTF-8 text");
    size_box_before_its_text(box);
    if (set_long_lines_in_pieces(box, text, announce))
        return;
    if (announce)
        box.SetValue(text);
    else
        box.ChangeValue(text);
}

namespace text_box_proxy_detail {

namespace pb = pybind11;

// Pixels; the width is the toolkit's.
constexpr int new_text_box_height = 18;

text_box_proxy new_text_box(const window_proxy& parent, bool multiline)
{
    return make_child_window<py_text_box, text_box_proxy>(parent, wxID_ANY, wxEmptyString, wxDefaultPosition,
                                                          wxSize(wxDefaultCoord, new_text_box_height),
                                                          text_box_style(multiline), wxDefaultValidator, wxT("text"));
}

void export_text_box(pb::module_& m)
{
    add_window_row(&script_window_row<py_text_box, text_box_proxy>);
    script_class<text_box_proxy, window_proxy>(m, "text_box")
        .def_static("new", &new_text_box, pb::arg("parent"), pb::arg("multiline") = false,
                    "Create a text box. If 'multiline' is True a multiline text box is created.")
        .def_property(
            "text", [](const text_box_proxy& self) { return from_toolkit_text(self.real_window_as<py_text_box>()->GetValue()); },
            [](const text_box_proxy& self, const script_text& text) {
                set_text_box_text(*self.real_window_as<py_text_box>(), to_toolkit_text(text), true);
            },
            "Inputted text.")
        .def(
            "change_text",
            [](const text_box_proxy& self, const script_text& value) {
                set_text_box_text(*self.real_window_as<py_text_box>(), to_toolkit_text(value), false);
            },
            pb::arg("value"), "Change the inputted text without raising text changed event.")
        .def(
            "connect_text_changed",
            [](const text_box_proxy& self, const pb::object& handler) {
                auto* box = self.real_window_as<py_text_box>();
                return connect_window_handler(box->text_changed, handler, box);
            },
            "Connect an event handler called after inputted text changed.");
}

PELARN_SCRIPT_REGISTRAR(gui_api, gui_order::text_box, export_text_box)

} // namespace text_box_proxy_detail

} // namespace pelarn::py::gui
