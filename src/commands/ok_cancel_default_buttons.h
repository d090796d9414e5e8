// The button row of the dialogs that offer their defaults: "OK" (the default button),
// "Cancel" and "Default" with the standard ids, so OK and Cancel keep their standard
// handling and the dialog binds wxID_DEFAULT itself.
#pragma once

class wxSizer;
class wxWindow;

namespace pelarn {

// A horizontal row of the three buttons, children of `dialog`.
wxSizer* make_ok_cancel_default_buttons(wxWindow* dialog);

} // namespace pelarn
