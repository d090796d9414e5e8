/*
 * Starts each test with a freshly initialised document, an empty history and a frame, and resets
 * the document and history when the test ends. Models enter through add_model, after which
 * tree_text and undo_steps turn the model tree and the history into values a test can compare. The
 * base SetUp must run before a derived fixture adds models, since it initialises the document
 * again.
 */
#include "models/ui/model_ui_test_fixture.h"

#include <wx/msgdlg.h>

#include "controls/number_box.h"
#include "controls/vector_box.h"
#include "core/document.h"
#include "core/history.h"
#include "core/static_object_registry.h"
#include "models/root_model.h"
#include "support/gui_test_helpers.h"

namespace pelarn::test {

int dialog_answers::Enter(wxDialog* dialog)
{
    ++dialogs;
    // Message boxes never reach answer, whose default would cancel them.
    if (auto* box = dynamic_cast<wxMessageDialog*>(dialog)) {
        messages.push_back(box->GetMessage().utf8_str().data());
        return wxID_OK;
    }
    return answer(dialog);
}

void model_ui_test::SetUp()
{
    fail_on_wx_asserts();
    static_object_registry& registry = static_object_registry::instance();
    // The registry is shared by the whole process, so an earlier test may have added the root
    // already.
    if (!registry.find_static_object("root_model")) registry.add_static_object(model::root());
    document::instance().init();
    history::instance().clear();
    frame = new wxFrame(nullptr, wxID_ANY, "Models", wxDefaultPosition, wxSize(420, 700));
}

void model_ui_test::TearDown()
{
    frame->Destroy();
    // Destroy() defers the deletion of a top-level window, so events are pumped to let it go
    // before the document is reset.
    pump_events();
    document::instance().init();
    history::instance().clear();
}

void model_ui_test::add_model(model* m, const std::string& name, model* parent)
{
    history_suspend_scope quiet;
    m->set_name(name);
    document::instance().add_data(m);
    (parent ? parent : model::root())->add_child(m);
}

std::string model_ui_test::tree_text()
{
    std::string text;
    std::function<void(const model*)> write = [&](const model* m) {
        bool first = true;
        for (const model* c : m->children()) {
            if (!first) text += " ";
            first = false;
            text += c->name();
            if (c->child_count() > 0) {
                text += "(";
                write(c);
                text += ")";
            }
        }
    };
    write(model::root());
    return text;
}

int model_ui_test::undo_steps() { return history::instance().count(); }

void type_into_vector_field(vector_box* box, int axis, float v)
{
    std::vector<number_box*> fields = children_of<number_box>(box);
    // A failed ASSERT leaves only this helper; the calling test goes on.
    ASSERT_EQ(3u, fields.size());
    fields[axis]->set_value(v);
}

} // namespace pelarn::test
