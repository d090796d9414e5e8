// The script class `text_box`: a one-line or multi-line text field whose
// handlers run after its text changed.
//
// Every change of the text by the user and every assignment to `text` fires
// `text_changed`; `change_text` and the creation fire nothing. A new box is 18
// pixels high: a one-line field draws its line centred in that height, readable and
// without complaint from the toolkit, though the toolkit would choose more; a
// multi-line box is raised to what its scroll bars need (py_window.h). A one-line
// field holds at most `single_line_text_bytes` bytes of UTF-8 and would cut a
// longer text silently: such a text is refused (ValueError) and the box keeps its
// text.
#pragma once
#include <cstddef>

#include <wx/textctrl.h>

#include "python/gui/py_window.h"

namespace pelarn::py::gui {

class PELARN_SCRIPT_EXPORT py_text_box : public py_window<wxTextCtrl> {
public:
    py_text_box();
    ~py_text_box() override;

    window_signal text_changed;

private:
    void on_text_changed(wxCommandEvent& event);
};

// The toolkit style of a new box. A multi-line box does not wrap its lines (it
// scrolls sideways): wrapping by word lays a long line without blanks out in time
// growing with its square (10,000 characters took seconds, with the whole program
// frozen), and of the toolkit's ways no wrapping was the fastest on every text
// measured (bench/text_box_gui_bench). The text is set with the box attached to its
// view: set while the box is frozen, it returns sooner, but the view then lays a long
// line out more often before it is shown, which took longer in all.
PELARN_SCRIPT_EXPORT long text_box_style(bool multiline);

// The toolkit's one-line field keeps its text in a buffer of 65,535 bytes with a
// terminating zero.
constexpr std::size_t single_line_text_bytes = 65534;

// Replaces the text of a box as `text` does (announce: the text-changed handlers run
// once) or as `change_text` does (quietly). A multi-line box is first given its real
// size, so that the toolkit lays a long line out once, not again each time the box's
// width settles; a line of a mebibyte or more goes in as pieces of up to 64 KiB that
// the toolkit shapes and draws one by one (where a piece may end, and what that may
// change, is told beside the code).
PELARN_SCRIPT_EXPORT void set_text_box_text(wxTextCtrl& box, const wxString& text, bool announce);

class PELARN_SCRIPT_EXPORT text_box_proxy : public window_proxy {
public:
    explicit text_box_proxy(wxWindow* window) : window_proxy(window) {}
    ~text_box_proxy() override;
};

} // namespace pelarn::py::gui
