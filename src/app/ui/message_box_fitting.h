// Every message box the program opens fits the screen, whoever made it: the
// program's error boxes, the log's box for a single message, a script's. Its texts
// are fitted (box_text in util/string_functions.h) as its modal run starts, before
// the toolkit builds the box from them: a message quoting a long name or path
// without blanks was one line thousands of characters wide, its OK button off the
// screen.
#pragma once
#include "controls/registered_modal_hook.h"

namespace pelarn {

// Active while the object lives.
class message_box_fitting : public registered_modal_hook {
public:
    message_box_fitting() = default;

protected:
    int Enter(wxDialog* dialog) override;
};

} // namespace pelarn
