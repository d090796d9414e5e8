// The text an editable field was given, kept whole beside it. A single-line field
// holds at most 65,535 characters and drops the rest unseen: read back, a longer name
// came out cut, and OK in a dialog or Enter in a panel wrote the cut name into the
// document although the user had changed nothing. While the field shows what it was
// given, the text it was given is the answer, every byte of it; once the user edits
// it, the field's own text is.
#pragma once
#include <string>

#include <wx/string.h>

class wxTextEntry;

namespace pelarn {

class given_field_text {
public:
    // Puts `text` into the field (no change event) and keeps it.
    void give(wxTextEntry& field, const std::string& text);
    // What the field holds for the document.
    std::string taken(const wxTextEntry& field) const;

private:
    std::string given_;
    wxString shown_;  // the field's text right after it was given
};

} // namespace pelarn
