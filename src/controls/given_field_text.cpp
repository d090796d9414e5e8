/*
 * Compares the field's current text with the read-back stored when it was filled, so typing and
 * then deleting the same characters still yields the original string.
 */
#include "controls/given_field_text.h"

#include <wx/textentry.h>

#include "util/string_functions.h"

namespace pelarn {

void given_field_text::give(wxTextEntry& field, const std::string& text)
{
    field.ChangeValue(to_wx_string(text));
    given_ = text;
    shown_ = field.GetValue();
}

std::string given_field_text::taken(const wxTextEntry& field) const
{
    const wxString shown = field.GetValue();
    return shown == shown_ ? given_ : to_std_string(shown);
}

} // namespace pelarn
