#include "core/ui/shortcut_setting_panel.h"

#include <algorithm>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <utility>

#include <wx/intl.h>
#include <wx/scrolwin.h>
#include <wx/sizer.h>
#include <wx/settings.h>
#include <wx/statbox.h>
#include <wx/textctrl.h>
#include <wx/toplevel.h>
#include <wx/wupdlock.h>

#include "commands/command_manager.h"
#include "commands/shortcut_manager.h"
#include "core/ui/shortcut_dialog_row.h"

namespace pelarn {

namespace {

constexpr int shortcut_page_scroll_rate = 32;
// The rows the scrolled area shows at least, and room beside them for a group's title.
constexpr int shortcut_page_min_rows = 4;
constexpr int shortcut_page_min_height = 40;

// The scrolled area of the rows: tells the page when a scroll brought other rows
// into view, whatever scrolled it (bar, wheel, keys, a child taking the focus).
class shortcut_rows_window : public wxScrolledWindow {
public:
    shortcut_rows_window(wxWindow* parent, std::function<void()> scrolled)
        : wxScrolledWindow(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxHSCROLL | wxVSCROLL, wxT("panel")),
          scrolled_(std::move(scrolled))
    {
    }

    void ScrollWindow(int dx, int dy, const wxRect* rect) override
    {
        wxScrolledWindow::ScrollWindow(dx, dy, rect);
        scrolled_();
    }

private:
    std::function<void()> scrolled_;
};

} // namespace

shortcut_setting_panel::shortcut_setting_panel(wxWindow* notebook, shortcut_manager* manager)
    : wxPanel(notebook, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxNO_BORDER, wxT("panel")),
      manager_(manager)
{
    scrolled_ = new shortcut_rows_window(this, [this] { make_rows_in_view(); });
    scrolled_->SetScrollRate(shortcut_page_scroll_rate, shortcut_page_scroll_rate);
    // A larger page shows more rows: they are made once the new size has settled.
    scrolled_->Bind(wxEVT_SIZE, [this](wxSizeEvent& event) {
        event.Skip();
        if (rows_made_) CallAfter([this] { make_rows_in_view(); });
    });

    auto* collision_box = new wxStaticBoxSizer(wxVERTICAL, this, _("Key Collision"));
    collisions_ = new wxTextCtrl(collision_box->GetStaticBox(), wxID_ANY, wxEmptyString, wxDefaultPosition,
                                 wxSize(-1, 96), wxTE_MULTILINE | wxTE_READONLY, wxDefaultValidator, wxT("text"));
    collision_box->Add(collisions_, 1, wxEXPAND | wxALL, 2);

    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(scrolled_, 1, wxEXPAND | wxALL, 2);
    sizer->Add(collision_box, 0, wxEXPAND | wxALL, 2);
    SetSizer(sizer);
}

const std::vector<shortcut_dialog_row*>& shortcut_setting_panel::rows()
{
    make_rows();
    return rows_;
}

void shortcut_setting_panel::make_rows()
{
    if (rows_made_) return;
    rows_made_ = true;
    // Hundreds of native widgets: made hidden from the screen in one go.
    wxWindowUpdateLocker freeze(scrolled_);

    std::map<wxString, std::vector<command>> groups;
    command_manager::instance().commands_by_category(groups);
    auto* group_sizer = new wxBoxSizer(wxVERTICAL);
    // The first row is made whole and gives every other row its size; those make
    // their widgets when they come into view.
    wxSize row_size = wxDefaultSize;
    for (const auto& group : groups) {
        // Stored in English, the order of the groups; shown in the user's language
        // (a script's own category has no translation and shows as it is).
        auto* box = new wxStaticBoxSizer(wxVERTICAL, scrolled_, wxGetTranslation(group.first));
        group_sizer->Add(box, 0, wxALL | wxEXPAND, 2);
        for (const command& c : group.second) {
            shortcut_dialog_row* row = nullptr;
            if (rows_.empty()) {
                row = new shortcut_dialog_row(box->GetStaticBox(), manager_, c);
                row_size = row->GetSize();
            } else {
                row = new shortcut_dialog_row(box->GetStaticBox(), manager_, c, row_size);
            }
            row->changed.connect([this](const boost::any&) { update_collisions(); });
            box->Add(row, 0, wxALL, 1);
            rows_.push_back(row);
        }
    }
    auto* scrolled_sizer = new wxBoxSizer(wxVERTICAL);
    scrolled_sizer->Add(group_sizer, 0, wxALL | wxALIGN_CENTER_HORIZONTAL, 2);
    scrolled_->SetSizer(scrolled_sizer);
    // The rows are the scrolled area; the page shows what fits, at least the rows'
    // width and a few rows, which is also room for its scroll bars.
    const int row_height = rows_.empty() ? 0 : rows_.front()->GetSize().y;
    scrolled_->SetMinSize(wxSize(scrolled_sizer->GetMinSize().x + wxSystemSettings::GetMetric(wxSYS_VSCROLL_X, this),
                                 shortcut_page_min_rows * row_height + shortcut_page_min_height));
    scrolled_->FitInside();
    // A notebook page keeps the size it was made with until the notebook is first
    // laid out on screen, and the toolkit places its children at their sizes then:
    // starting at its minimum, no scroll bar is ever placed below its own. A page
    // the notebook has already sized keeps that size.
    const wxSize had = GetSize();
    GetSizer()->SetSizeHints(this);
    if (had.x >= GetMinSize().x && had.y >= GetMinSize().y) SetSize(had);
    Layout();
    show_keys(manager_->current_keys());
    // The rows' places, which tell which of them are in view.
    scrolled_->Layout();
    make_rows_in_view();
}

void shortcut_setting_panel::make_rows_in_view()
{
    if (!rows_made_) return;
    // The toolkit gives the page its size only when it first shows it: until then the
    // rows' area is what the dialog's other parts leave of its height. A dialog still
    // being built makes them once it is laid out.
    const wxWindow* dialog = wxGetTopLevelParent(this);
    if (!dialog || !dialog->GetSizer()) return;
    const int others = dialog->GetSizer()->GetMinSize().y - scrolled_->GetMinSize().y;
    const int height = std::max(scrolled_->GetClientSize().y, dialog->GetClientSize().y - others);
    // A little more on each side, so that Tab and short scrolls find rows made.
    const int top = -height / 4;
    const int bottom = height + height / 4;
    for (shortcut_dialog_row* row : rows_) {
        if (row->has_widgets()) continue;
        // The row's place in the visible part of the scrolled area: children report
        // their place after the scroll.
        int y = 0;
        for (const wxWindow* w = row; w && w != scrolled_; w = w->GetParent()) y += w->GetPosition().y;
        if (y + row->GetSize().y < top || y > bottom) continue;
        row->make_widgets();
    }
}

void shortcut_setting_panel::apply()
{
    // Rows never made were never changed: the manager keeps what it has.
    if (!rows_made_) return;
    shortcut_key_set keys;
    std::set<std::string> shown_commands;
    for (shortcut_dialog_row* row : rows_) {
        shown_commands.insert(row->command().name);
        if (row->edited()) {
            const std::pair<int, int> key = row->current_key();
            if (key.first != 0) keys.add(shortcut_key{key.first, key.second, row->command().name});
        } else if (row->shown_key()) {
            keys.add(*row->shown_key());
        }
    }
    // What no row stands for stays, unless a row took its key.
    for (const shortcut_key& key : manager_->current_keys().keys())
        if (!shown_commands.count(key.command)) keys.add(key);

    manager_->clear();
    for (const shortcut_key& key : keys.keys()) manager_->add_shortcut(key.command, key.keycode, key.modifiers);
}

void shortcut_setting_panel::show_current_keys() { show_keys(manager_->current_keys()); }

void shortcut_setting_panel::show_default_keys() { show_keys(manager_->default_keys()); }

void shortcut_setting_panel::show_keys(const shortcut_key_set& keys)
{
    // Rows made later are filled from the manager then.
    if (!rows_made_) return;
    for (shortcut_dialog_row* row : rows_) row->show_key(keys);
    update_collisions();
}

void shortcut_setting_panel::update_collisions()
{
    std::map<std::pair<int, int>, std::vector<wxString>> users;
    for (shortcut_dialog_row* row : rows_) {
        const std::pair<int, int> key = row->current_key();
        if (key.first != 0) users[key].push_back(row->command().name_for_user);
    }
    wxString text;
    for (const auto& entry : users) {
        if (entry.second.size() < 2) continue;
        const int modifiers = entry.first.second;
        if (modifiers & shortcut_ctrl) text += wxT("Ctrl + ");
        if (modifiers & shortcut_shift) text += wxT("Shift + ");
        if (modifiers & shortcut_alt) text += wxT("Alt + ");
        text += key_code_to_text(entry.first.first) + wxT(":\n");
        for (const wxString& name : entry.second) text += wxT("  * ") + name + wxT("\n");
        text += wxT("\n");
    }
    collisions_->ChangeValue(text);
}

} // namespace pelarn
