/*
 * Rewrites a message dialog's texts in place through its base class; other dialogs pass untouched.
 */
#include "app/ui/message_box_fitting.h"

#include <wx/msgdlg.h>

#include "util/string_functions.h"

namespace pelarn {

int message_box_fitting::Enter(wxDialog* dialog)
{
    if (auto* box = dynamic_cast<wxMessageDialogBase*>(dialog)) {
        box->SetMessage(box_text(box->GetMessage()));
        if (!box->GetExtendedMessage().empty()) box->SetExtendedMessage(box_text(box->GetExtendedMessage()));
    }
    // Any other value would become the dialog's result without showing it.
    return wxID_NONE;
}

} // namespace pelarn
