// String and path functions used throughout the program. Text crosses between
// std::string and wxString as UTF-8 only, never through the locale's converter.
// The error-text helper `source_file_name` lives in util/error.h.
#pragma once
#include <cstddef>
#include <iosfwd>
#include <string>
#include <string_view>
#include <utility>

#include <wx/string.h>

class wxMBConv;

namespace pelarn {

// UTF-8 to wxString. Bytes that are not valid UTF-8 (a Latin-1 file name, say)
// are kept as private-use characters and come back unchanged from
// `to_std_string`, rather than emptying the whole string. Total: a byte sequence
// that would decode to a code point the toolkit cannot encode again (beyond
// U+10FFFF, a surrogate) is kept byte by byte the same way, so no text made here
// can make the toolkit fail. For texts that go back: file names, edited names.
wxString to_wx_string(const std::string& text);
std::string to_std_string(const wxString& text);

// The text the window shows for a name or a file name: its UTF-8 as it stands,
// each byte that is not part of UTF-8 (or would spell a code point the toolkit
// cannot hold) as U+FFFD. Total and one way: for trees, lists, titles, menus and
// messages, never for a field whose text is written back.
//
// At most `shown_text_characters` characters are shown, whole ones, and "..." marks
// the cut: the toolkit measures and shapes the whole of a text on every repaint, so
// that a name of megabytes stalled the window for seconds at each, while no one reads
// a name past its first lines. The whole text stays in the document; it is only
// shown short.
constexpr std::size_t shown_text_characters = 1000;
wxString window_text(std::string_view bytes);

// The text of a message box, fitted to the screen. The toolkit wraps a box's lines
// at blanks only: a run of characters without one (a quoted name or path) stays one
// line however wide, and the box with its OK button ran off the screen. Such a run
// is broken after `box_line_characters` characters, and the text is cut, "..."
// marking the cut, once it fills `box_rows` rows of that width, the rows the
// toolkit's own wrapping makes counted too.
constexpr std::size_t box_line_characters = 80;
constexpr std::size_t box_rows = 20;
wxString box_text(const wxString& text);

// The same pair with an explicit conversion, for files in a known legacy
// encoding.
wxString to_wx_string(const std::string& text, const wxMBConv& conversion);
std::string to_std_string(const wxString& text, const wxMBConv& conversion);

// The file name with its extension, without folders.
std::string file_name_of(const std::string& path);

// The text after the last dot of the file name, lower-cased; empty when there is
// none. A leading dot alone (".profile") starts a name, not an extension.
std::string extension_of(const std::string& path);
wxString extension_of(const wxString& path);

// The path itself when it is absolute (even holding ".."); otherwise "." and ".."
// resolved, "~" expanded and made absolute against the working folder.
std::string absolute_path(const std::string& path);

// A number in fixed notation with `decimals` digits after the point, in the C
// locale, as fields and readouts show it: a negative zero, or a small negative
// number that rounds to zero, shows no sign ("0.00", never "-0.00").
std::string fixed_point_text(double value, int decimals);

// Points and sizes are stored as two integers separated by one blank ("40 40").
// The reader skips white space before each number; on failure it sets the
// stream's failbit and leaves `value` as it was.
std::istream& read_int_pair(std::istream& in, std::pair<int, int>& value);
std::ostream& write_int_pair(std::ostream& out, const std::pair<int, int>& value);

} // namespace pelarn
