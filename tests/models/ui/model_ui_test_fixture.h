// The common ground of the model panel tests: a fresh document and history with the
// root registered, a frame to hold the window under test, models added under a
// parent as the user would add them, and a hook that answers modal dialogs.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <wx/dialog.h>
#include <wx/frame.h>
#include <wx/modalhook.h>

#include "core/vector.h"
#include "models/model.h"

namespace pelarn {
class vector_box;
}

namespace pelarn::test {

// Answers every modal dialog with what `answer` returns (after it may have filled
// the dialog's fields); message boxes are answered OK and their texts kept.
class dialog_answers : public wxModalDialogHook {
public:
    dialog_answers() { Register(); }
    ~dialog_answers() override { Unregister(); }
    std::function<int(wxDialog*)> answer = [](wxDialog*) { return wxID_CANCEL; };
    std::vector<std::string> messages;
    int dialogs = 0;

protected:
    int Enter(wxDialog* dialog) override;
    void Exit(wxDialog*) override {}
};

class model_ui_test : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Added to the document and linked last under `parent` (the root when null),
    // outside the history, so each test starts with no undo step.
    template <class M>
    M* add(const std::string& name, model* parent = nullptr)
    {
        auto* m = new M();
        add_model(m, name, parent);
        return m;
    }
    void add_model(model* m, const std::string& name, model* parent);
    // The names of the models in depth-first order (root excluded), as "a b(c d)".
    static std::string tree_text();
    static int undo_steps();

    wxFrame* frame = nullptr;
};

// Types v into one field (0 = X, 1 = Y, 2 = Z) of the vector box, as a user commit.
void type_into_vector_field(vector_box* box, int axis, float v);

// The direct children of `parent` of type W, in creation order.
template <class W>
std::vector<W*> children_of(wxWindow* parent)
{
    std::vector<W*> found;
    for (wxWindow* child : parent->GetChildren())
        if (auto* w = dynamic_cast<W*>(child)) found.push_back(w);
    return found;
}

} // namespace pelarn::test
