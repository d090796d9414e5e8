// What the tests of script-made windows share: a shown frame holding a plain panel
// that scripts get as `host` (a `panel` object), a dict `kept` that lives across the
// runs of one test (each run gets a fresh copy of the main namespace), and the run
// helpers. Windows a script deletes are destroyed when the events are pumped.
#pragma once
#include <string>

#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/panel.h>

#include "support/gui_test_helpers.h"

namespace pelarn::test {

struct gui_script_result {
    std::string out;
    std::string err;
    bool raised = false;
};

class gui_script_test : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    static gui_script_result run(const std::string& script);
    // The printed repr of a Python expression; fails the test when it raises.
    static std::string repr(const std::string& expression);
    // The type name and message of what the statement raises ("" when nothing).
    static std::string raised_by(const std::string& statement);
    // The value of `expression` printed with print(): for ints and booleans.
    static std::string value(const std::string& expression);

    // The index-th child window of the host panel, as the class the script made.
    template <class Window>
    Window* child(std::size_t index = 0) const
    {
        const wxWindowList& children = host_->GetChildren();
        if (index >= children.size()) return nullptr;
        return dynamic_cast<Window*>(children[index]);
    }

    wxFrame* frame_ = nullptr;
    wxPanel* host_ = nullptr;
};

} // namespace pelarn::test
