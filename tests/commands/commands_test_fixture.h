// Shared set-up of the command tests: the document's static objects and the native
// file handler registered once, an empty document and history per test, the built-in
// commands registered afresh (other tests of this program add and remove commands of
// the same names), and a queue of answers for the modal dialogs a command shows.
#pragma once
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <wx/modalhook.h>

#include "support/gui_test_helpers.h"

class wxDialog;

namespace pelarn {

class model;
class polygon_mesh;

namespace test {

// Answers the modal dialogs in the order they come; each answer returns the id the
// dialog ends with. A dialog nobody expected fails the test and is cancelled.
class dialog_answers : public wxModalDialogHook {
public:
    using answer = std::function<int(wxDialog&)>;

    dialog_answers() { Register(); }
    ~dialog_answers() override;

    dialog_answers& then(answer a)
    {
        answers_.push_back(std::move(a));
        return *this;
    }
    // A message box: its text is recorded, the button id returned.
    dialog_answers& then_message(int id);
    // A file dialog: the path is chosen, OK pressed.
    dialog_answers& then_file(const std::string& path);
    dialog_answers& then_cancel();

    // The title and, for message boxes and file dialogs, the message of every dialog
    // shown.
    std::vector<std::string> titles;
    std::vector<std::string> messages;
    int pending() const { return static_cast<int>(answers_.size()); }

protected:
    int Enter(wxDialog* dialog) override;
    void Exit(wxDialog*) override {}

private:
    std::deque<answer> answers_;
};

class commands_test : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // A box mesh in the document under the root, selected when asked; the history is
    // cleared of its addition.
    polygon_mesh* add_box(const std::string& name, bool selected, model* parent = nullptr);
    // A fresh folder for the test's files, removed afterwards.
    std::string temp_folder();
    std::string temp_path(const std::string& file_name);

private:
    std::string folder_;
};

// Removes every built-in command that is there and registers the table again.
void reregister_builtin_commands();

} // namespace test
} // namespace pelarn
