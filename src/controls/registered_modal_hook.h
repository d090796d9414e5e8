// A hook on every modal dialog's run that is active exactly while the object lives:
// registered when made, unregistered when destroyed, neither copied nor moved, since
// the toolkit keeps its address. A hook only says what it does as a run starts
// (Enter); nothing is done as a run ends.
#pragma once
#include <wx/modalhook.h>

namespace pelarn {

class registered_modal_hook : public wxModalDialogHook {
public:
    registered_modal_hook(const registered_modal_hook&) = delete;
    registered_modal_hook& operator=(const registered_modal_hook&) = delete;
    ~registered_modal_hook() override { Unregister(); }

protected:
    registered_modal_hook() { Register(); }
    void Exit(wxDialog*) override {}
};

} // namespace pelarn
