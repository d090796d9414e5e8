// Answers the modal dialogs a test provokes, without showing them: message boxes
// with queued answers (their texts are kept), file dialogs with Cancel, choice
// dialogs with a queued selection. Other dialogs run normally.
#pragma once
#include <deque>
#include <string>
#include <vector>

#include <wx/choicdlg.h>
#include <wx/filedlg.h>
#include <wx/modalhook.h>
#include <wx/msgdlg.h>

namespace pelarn::test {

class modal_answers : public wxModalDialogHook {
public:
    modal_answers() { Register(); }
    ~modal_answers() override { Unregister(); }
    modal_answers(const modal_answers&) = delete;
    modal_answers& operator=(const modal_answers&) = delete;

    // wxID_YES, wxID_NO, wxID_OK, wxID_CANCEL; an empty queue answers wxID_OK.
    std::deque<int> message_answers;
    // A selection answers OK with it; -1 answers Cancel. Empty: Cancel.
    std::deque<int> choice_answers;
    std::vector<std::string> messages;
    int file_dialogs = 0;

protected:
    int Enter(wxDialog* dialog) override
    {
        if (auto* box = dynamic_cast<wxMessageDialog*>(dialog)) {
            messages.push_back(box->GetMessage().utf8_str().data());
            return next(message_answers, wxID_OK);
        }
        if (dynamic_cast<wxFileDialog*>(dialog)) {
            ++file_dialogs;
            return wxID_CANCEL;
        }
        if (auto* choice = dynamic_cast<wxSingleChoiceDialog*>(dialog)) {
            const int selection = next(choice_answers, -1);
            if (selection < 0) return wxID_CANCEL;
            choice->SetSelection(selection);
            return wxID_OK;
        }
        return wxID_NONE;
    }
    void Exit(wxDialog*) override {}

private:
    static int next(std::deque<int>& queue, int fallback)
    {
        if (queue.empty()) return fallback;
        const int answer = queue.front();
        queue.pop_front();
        return answer;
    }
};

} // namespace pelarn::test
