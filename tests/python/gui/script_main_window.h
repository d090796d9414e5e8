// A stand-in for the application's main window in the script window tests: a frame
// with the six named script menus, routing the script item ids to their items as
// the main window does, and installed as the main window while it lives (script
// dialogs take it as their parent).
#pragma once
#include <string>

#include <wx/frame.h>
#include <wx/menu.h>

#include "commands/command_targets.h"
#include "python/gui/gui_script_test.h"
#include "python/gui/py_menu.h"

namespace pelarn::test {

class script_main_window : public wxFrame, public main_window_services {
public:
    script_main_window() : wxFrame(nullptr, wxID_ANY, wxT("main"), wxPoint(0, 0), wxSize(500, 300))
    {
        auto* bar = new wxMenuBar();
        for (const char* name : {"file", "edit", "view", "mesh", "skeleton", "extension"})
            bar->Append(new py_menu(name), wxString::FromUTF8(name));
        bar->Append(new wxMenu(), wxT("Help"));
        SetMenuBar(bar);
        Bind(wxEVT_MENU, &script_main_window::on_menu, this, 10000, 20000);
        main_window_services::install(this);
    }
    ~script_main_window() override
    {
        if (main_window_services::installed() == this) main_window_services::install(nullptr);
    }

    wxWindow* window() override { return this; }
    wxWindow* find_window(const std::string&) const override { return nullptr; }
    bool is_window_shown(const std::string&) const override { return false; }
    void show_window(const std::string&, bool) override {}
    void set_default_layout() override {}

    // A pick of the item with the id, as the menu bar delivers it.
    void pick(int id)
    {
        wxCommandEvent event(wxEVT_MENU, id);
        event.SetEventObject(this);
        ProcessWindowEvent(event);
    }

private:
    void on_menu(wxCommandEvent& event)
    {
        if (py_menu_item* item = find_script_menu_item(*GetMenuBar(), event.GetId()))
            item->pick();
        else
            event.Skip();
    }
};

// A script window test with the stand-in main window shown; a test may close it
// earlier with `close_main`.
class main_window_script_test : public gui_script_test {
protected:
    void SetUp() override
    {
        gui_script_test::SetUp();
        main_ = new script_main_window();
        main_->Show();
        pump_events();
    }
    void TearDown() override
    {
        close_main();
        gui_script_test::TearDown();
    }
    void close_main()
    {
        if (!main_) return;
        main_->Destroy();
        main_ = nullptr;
        pump_events();
    }

    script_main_window* main_ = nullptr;
};

} // namespace pelarn::test
