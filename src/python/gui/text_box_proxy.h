// The script class `text_box`: a one-line or multi-line text field whose
// handlers run after its text changed.
//
// Every change of the text by the user and every assignment to `text` fires
// `text_changed`; `change_text` and the creation fire nothing. The field takes the
// toolkit's best height: GTK3 entries clip their text below about 27 pixels.
#pragma once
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
