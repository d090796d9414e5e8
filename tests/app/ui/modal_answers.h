// Answers the modal dialogs a test provokes, without showing them: message boxes
// with queued answers (their texts and titles are kept, and what `on_message`
// returns at that moment), file dialogs with a queued path or else Cancel, choice
// dialogs with a queued selection, font dialogs with `font` when it is set or else
// Cancel. Other dialogs go to `on_other`, which returns the button; without it, or
// when it returns wxID_NONE, they run normally.
#pragma once
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <wx/arrstr.h>
#include <wx/choicdlg.h>
#include <wx/filedlg.h>
#include <wx/fontdlg.h>
#include <wx/msgdlg.h>

#include "controls/registered_modal_hook.h"
#include "support/gui_test_helpers.h"
#include "util/string_functions.h"

namespace pelarn::test {

class modal_answers : public registered_modal_hook {
public:

    // wxID_YES, wxID_NO, wxID_OK, wxID_CANCEL; an empty queue answers wxID_OK.
    std::deque<int> message_answers;
    // A selection answers OK with it; -1 answers Cancel. Empty: Cancel.
    std::deque<int> choice_answers;
    std::vector<std::string> messages;
    // Each box's extended message, empty for a box without one.
    std::vector<std::string> extended_messages;
    std::vector<std::string> titles;
    std::function<std::string()> on_message;
    std::vector<std::string> seen_at_message;
    // Paths the next file dialogs choose, in order.
    std::deque<std::string> file_paths;
    int file_dialogs = 0;
    wxFont font;
    int font_dialogs = 0;
    std::function<int(wxDialog*)> on_other;

protected:
    int Enter(wxDialog* dialog) override
    {
        if (auto* box = dynamic_cast<wxMessageDialog*>(dialog)) {
            messages.push_back(box->GetMessage().utf8_str().data());
            extended_messages.push_back(box->GetExtendedMessage().utf8_str().data());
            titles.push_back(box->GetTitle().utf8_str().data());
            if (on_message) seen_at_message.push_back(on_message());
            return next(message_answers, wxID_OK);
        }
        if (auto* files = dynamic_cast<wxFileDialog*>(dialog)) {
            ++file_dialogs;
            if (file_paths.empty()) return wxID_CANCEL;
            const wxString chosen = wxString::FromUTF8(file_paths.front().c_str());
            file_paths.pop_front();
            files->SetPath(chosen);
            // The chooser takes the name in the background: a save dialog reports it
            // once the toolkit has caught up. A dialog of several files has no
            // single path to ask for.
            pump_until(
                [files, chosen] {
                    if (!files->HasFlag(wxFD_MULTIPLE)) return files->GetPath() == chosen;
                    wxArrayString paths;
                    files->GetPaths(paths);
                    return paths.size() == 1 && paths[0] == chosen;
                },
                2000);
            return wxID_OK;
        }
        if (auto* fonts = dynamic_cast<wxFontDialog*>(dialog)) {
            ++font_dialogs;
            if (!font.IsOk()) return wxID_CANCEL;
            fonts->GetFontData().SetChosenFont(font);
            return wxID_OK;
        }
        if (auto* choice = dynamic_cast<wxSingleChoiceDialog*>(dialog)) {
            const int selection = next(choice_answers, -1);
            if (selection < 0) return wxID_CANCEL;
            choice->SetSelection(selection);
            return wxID_OK;
        }
        return on_other ? on_other(dialog) : wxID_NONE;
    }

private:
    static int next(std::deque<int>& queue, int fallback)
    {
        if (queue.empty()) return fallback;
        const int answer = queue.front();
        queue.pop_front();
        return answer;
    }
};

// Expects a box's text, as the box was given it, to fit the screen: at most a screen's
// lines, and no run the toolkit cannot wrap (it wraps a line at its blanks, never
// inside a run without one) wider than a line, "..." that may end the last aside.
inline void expect_fits_a_box(const std::string& text)
{
    const wxArrayString lines = wxSplit(wxString::FromUTF8(text.c_str()), '\n', '\0');
    EXPECT_LE(lines.size(), box_rows);
    for (const wxString& line : lines)
        for (const wxString& run : wxSplit(line, ' ', '\0'))
            EXPECT_LE(run.length(), box_line_characters + 3) << run.Left(100);
}

} // namespace pelarn::test
