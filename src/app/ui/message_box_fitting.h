// Every message box the program opens fits the screen, whoever made it: the
// program's error boxes, the log's box for a single message, a script's. Its texts
// are fitted (box_text in util/string_functions.h) as its modal run starts, before
// the toolkit builds the box from them: a message quoting a long name or path
// without blanks was one line thousands of characters wide, its OK button off the
// screen.
#pragma once
#include <wx/modalhook.h>

namespace pelarn {

class message_box_fitting : public wxModalDialogHook {
public:
    // Active while the object lives.
    message_box_fitting() { Register(); }
    ~message_box_fitting() override { Unregister(); }
    message_box_fitting(const message_box_fitting&) = delete;
    message_box_fitting& operator=(const message_box_fitting&) = delete;

protected:
    int Enter(wxDialog* dialog) override;
    void Exit(wxDialog*) override {}
};

} // namespace pelarn
