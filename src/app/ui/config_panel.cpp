/*
 * Builds three pages of labelled controls and carries values between those controls and the
 * running program. A constructor creates the controls in rows; load() must then fill them before
 * store() reads them, and validate() must pass first because store() casts without checking again.
 * Colours, the click range and the language go to pelarn_config, the drag and picking choices to
 * model_view's static settings, and the two counts to the document and the history. The mouse page
 * also reaches a UV view through a finder function registered from outside and kept in a
 * function-local static.
 */
#include "app/ui/config_panel.h"

#include <algorithm>
#include <cmath>

#include <wx/choice.h>
#include <wx/intl.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>

#include "app/app_language.h"
#include "app/ui/pelarn_app.h"
#include "controls/color_box.h"
#include "controls/number_box.h"
#include "controls/property_sizer.h"
#include "controls/slider_number_box.h"
#include "core/config_colors.h"
#include "core/document.h"
#include "core/history.h"
#include "core/pelarn_config.h"
#include "models/view/model_view.h"
#include "models/view/uv_view.h"

namespace pelarn {

namespace {

constexpr int config_page_border = 4;
constexpr int click_range_count = 32;
// In stored form, one more than the item's index: 8 stands for index 7.
constexpr int default_click_range = 8;
constexpr int smallest_count = 1;
// The upper limit validate() sets for recent files; the history count has no such limit there, and
// store() caps it instead.
constexpr int largest_recent_files_count = 32;
constexpr int default_recent_files_count = 8;
constexpr int default_history_count = 30;
const char* const click_range_key = "view.click_select_range";
const char* const locale_key = "locale";

boost::function<uv_view*()>& uv_view_finder()
{
    // Made on the first call and handed out by reference, so set_uv_view_finder() replaces the
    // same object that store() later calls. It starts empty, which store() tests before calling.
    static boost::function<uv_view*()> finder;
    return finder;
}

// Puts the page's rows in a centred column and fits the page to them.
property_sizer* begin_config_rows(config_panel& page)
{
    return new property_sizer(&page, config_page_border);
}

// Call this after the last row is added: the page is fitted to what the sizer holds at that
// moment. The page takes ownership of the column, and the column owns the rows, so neither is
// deleted by hand.
void finish_config_rows(config_panel& page, property_sizer* rows)
{
    auto* column = new wxBoxSizer(wxVERTICAL);
    column->Add(rows, 0, wxALIGN_CENTER_HORIZONTAL);
    page.SetSizerAndFit(column);
}

wxChoice* make_config_choice(config_panel& page, const wxArrayString& items)
{
    return new wxChoice(&page, wxID_ANY, wxDefaultPosition, wxDefaultSize, items, 0,
                        wxDefaultValidator, wxT("choice"));
}

// A stored value with no item falls back to the default item.
void select_or_default(wxChoice* choice, int selection, int fallback)
{
    // Covers values from a damaged or foreign configuration: with 2 items, a stored 5 or -1
    // selects the fallback. The fallback itself is not checked, so callers must pass the index of
    // an existing item.
    choice->SetSelection(selection >= 0 && selection < static_cast<int>(choice->GetCount())
                             ? selection
                             : fallback);
}

slider_number_box* make_speed_box(config_panel& page)
{
    auto* box = new slider_number_box(&page, wxID_ANY, wxDefaultPosition, wxDefaultSize, 0,
                                      wxT("slider_number_box"));
    // Twice the default speed of 1.0 that set_defaults() gives.
    box->set_slider_max(2.0f);
    return box;
}

number_box* make_count_box(config_panel& page)
{
    auto* box = new number_box(&page, wxID_ANY, wxDefaultPosition, wxSize(60, 18), 0, wxT("text"));
    // Both counts are cast to int when stored, so fractions have no use here.
    box->set_precision(0);
    return box;
}

} // namespace

config_panel::config_panel(wxWindow* parent)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL,
              wxT("config_panel"))
{
}

// --- colours ---

color_config_panel::color_config_panel(wxWindow* parent) : config_panel(parent)
{
    // The order is tied to config_color_table: load(), store() and set_defaults() pair row i with
    // table entry i. Moving a label without moving its entry would store a colour under another
    // key, and a label more than the table has entries would read past its end.
    const wxString labels[] = {_("&Background:"),       _("&Grid:"),
                               _("&Selected model:"),   _("&Unseleted model:"),
                               _("S&elected element:"), _("U&nselected element::"),
                               _("E&ditor drawing:")};
    property_sizer* rows = begin_config_rows(*this);
    for (const wxString& label : labels) {
        auto* box = new color_box(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, 0, wxT("color_box"));
        rows->add(label, box);
        boxes_.push_back(box);
    }
    finish_config_rows(*this, rows);
}

// The number of boxes, not the table, sets the length of the loop. Each entry's default goes along
// with its key for a colour that has not been stored.
void color_config_panel::load()
{
    for (std::size_t i = 0; i < boxes_.size(); ++i) {
        const config_color_entry& entry = config_color_table[i];
        boxes_[i]->set_color(pelarn_config::instance().get_color(entry.key, entry.default_value));
    }
}

void color_config_panel::store()
{
    for (std::size_t i = 0; i < boxes_.size(); ++i)
        pelarn_config::instance().set_color(config_color_table[i].key, boxes_[i]->color());
}

// Changes the boxes alone; the configuration keeps its colours until store() runs.
void color_config_panel::set_defaults()
{
    for (std::size_t i = 0; i < boxes_.size(); ++i)
        boxes_[i]->set_color(config_color_table[i].default_value);
}

// A colour box has no value that must be refused, so the message stays untouched.
bool color_config_panel::validate(wxString&) { return true; }

wxString color_config_panel::title() const { return _("Color"); }

// --- mouse ---

mouse_config_panel::mouse_config_panel(wxWindow* parent) : config_panel(parent)
{
    // For both direction choices the item's index is the numeric value of model_view_turn_dir:
    // load() casts the enum to an index and store() casts it back. Reordering the items would
    // change what a saved direction means.
    wxArrayString camera_items;
    camera_items.Add(_("Move camera to drag direction"));
    camera_items.Add(_("Move scene to drag direction"));
    wxArrayString focus_items;
    focus_items.Add(_("Move focus to drag direction"));
    focus_items.Add(_("Move scene to drag direction"));
    wxArrayString range_items;
    for (int i = 0; i < click_range_count; ++i) range_items.Add(wxString::Format(wxT("%dx%d"), i, i));
    wxArrayString mode_items;
    // Index 0 stands for OpenGL picking; load(), store() and set_defaults() rely on that position.
    mode_items.Add(_("By hardware (using OpenGL)"));
    mode_items.Add(_("By software"));

    property_sizer* rows = begin_config_rows(*this);
    camera_direction_ = make_config_choice(*this, camera_items);
    rows->add(_("&Camera rotation direction:"), camera_direction_);
    focus_direction_ = make_config_choice(*this, focus_items);
    rows->add(_("&Focus rotation direction:"), focus_direction_);
    camera_speed_ = make_speed_box(*this);
    rows->add(_("C&amera rotation speed:"), camera_speed_);
    focus_speed_ = make_speed_box(*this);
    rows->add(_("F&ocus rotation speed:"), focus_speed_);
    click_range_ = make_config_choice(*this, range_items);
    rows->add(_("C&lick range:"), click_range_);
    selection_mode_ = make_config_choice(*this, mode_items);
    rows->add(_("Cl&ick selection mode:"), selection_mode_);
    finish_config_rows(*this, rows);
}

// A later call replaces the earlier finder, and an empty function removes it. The finder is kept
// rather than a view, so the view is looked up anew at each store().
void mouse_config_panel::set_uv_view_finder(boost::function<uv_view*()> finder)
{
    uv_view_finder() = std::move(finder);
}

void mouse_config_panel::load()
{
    select_or_default(camera_direction_, static_cast<int>(model_view::turn_camera_dir()), 1);
    select_or_default(focus_direction_, static_cast<int>(model_view::turn_focus_dir()), 1);
    camera_speed_->set_value(model_view::turn_camera_scale());
    focus_speed_->set_value(model_view::turn_focus_scale());
    const int range = pelarn_config::instance().get_int(click_range_key, default_click_range);
    // The key holds the index plus one: a stored 8 selects index 7. A stored 0 or 33 gives -1 or
    // 32, both outside the 32 items, and falls back to index 7.
    select_or_default(click_range_, range - 1, default_click_range - 1);
    selection_mode_->SetSelection(model_view::do_hittest_by_opengl() ? 0 : 1);
}

void mouse_config_panel::store()
{
    // load() leaves each choice with a selected item. Without one, GetSelection() would return
    // wxNOT_FOUND, which is -1, and the cast would pass it on as a direction.
    model_view::set_turn_camera_dir(static_cast<model_view_turn_dir>(camera_direction_->GetSelection()));
    model_view::set_turn_focus_dir(static_cast<model_view_turn_dir>(focus_direction_->GetSelection()));
    model_view::set_turn_camera_scale(camera_speed_->value());
    model_view::set_turn_focus_scale(focus_speed_->value());
    const bool by_opengl = selection_mode_->GetSelection() == 0;
    model_view::set_do_hittest_by_opengl(by_opengl);
    if (uv_view_finder()) {
        // The finder may return null, for instance once the UV panel is gone; the model views have
        // their new setting by then.
        if (uv_view* uv = uv_view_finder()()) uv->set_do_hittest_by_opengl(by_opengl);
    }
    pelarn_config::instance().set_int(click_range_key, click_range_->GetSelection() + 1);
}

void mouse_config_panel::set_defaults()
{
    camera_direction_->SetSelection(1);
    focus_direction_->SetSelection(1);
    camera_speed_->set_value(1.0f);
    focus_speed_->set_value(1.0f);
    click_range_->SetSelection(default_click_range - 1);
    selection_mode_->SetSelection(0);
}

bool mouse_config_panel::validate(wxString&) { return true; }

wxString mouse_config_panel::title() const { return _("Mouse"); }

// --- etc ---

etc_config_panel::etc_config_panel(wxWindow* parent) : config_panel(parent)
{
    // Keyed by the translated name, so the map's sorted order, and with it the order of the items,
    // can differ between languages. That is why a language is stored by its code and not by its
    // index.
    languages_[_("Japanese")] = language_japanese;
    languages_[_("English")] = language_english;

    property_sizer* rows = begin_config_rows(*this);
    language_ = make_config_choice(*this, wxArrayString());
    // Appended in map order to an unsorted choice, so an item's index equals its position in the
    // map, which load() counts on.
    for (const auto& entry : languages_) language_->Append(entry.first);
    rows->add(_("&Language:"), language_);
    recent_files_count_ = make_count_box(*this);
    rows->add(_("&Recent files count:"), recent_files_count_);
    history_count_ = make_count_box(*this);
    rows->add(_("&Undo/redo history count:"), history_count_);
    finish_config_rows(*this, rows);
}

int etc_config_panel::running_language_code()
{
    const pelarn_app* app = pelarn_app::instance();
    // Without an application object, or under a locale other than Japanese, the answer is English.
    if (app && app->locale().GetLanguage() == wxLANGUAGE_JAPANESE) return language_japanese;
    return language_english;
}

void etc_config_panel::load()
{
    recent_files_count_->set_value(static_cast<float>(document::instance().recent_file_count()));
    history_count_->set_value(static_cast<float>(history::instance().capacity()));
    const int code = pelarn_config::instance().get_int(locale_key, language_english);
    // Walks the map to turn the code into an item index. A code that matches no entry leaves the
    // first item selected.
    int selection = 0;
    int position = 0;
    for (const auto& entry : languages_) {
        if (entry.second == code) {
            selection = position;
            break;
        }
        ++position;
    }
    language_->SetSelection(selection);
}

bool etc_config_panel::validate(wxString& message)
{
    // Whole counts only reach the document and the history; what is shown is what counts.
    const float recent = recent_files_count_->value();
    const float steps = history_count_->value();
    // Written as a negated comparison so that NaN is refused too: NaN >= 1 is false, while a plain
    // recent < 1 would let it through. 0.5 is refused as well, since the cast would make it 0.
    if (!(recent >= smallest_count)) {
        message = _("'Recent files count' should be greator than 0");
        return false;
    }
    if (recent > largest_recent_files_count) {
        message = _("'Too large 'Recent files count'");
        return false;
    }
    // Infinity passes the first comparison and needs the second test. A large finite count such as
    // 5e9 is accepted here and capped in store().
    if (!(steps >= smallest_count) || !std::isfinite(steps)) {
        message = _("'Undo/redo history count' should be greator than 0");
        return false;
    }
    return true;
}

void etc_config_panel::store()
{
    // The cast needs no cap, because validate() keeps this count between 1 and 32.
    document::instance().set_recent_file_count(static_cast<int>(recent_files_count_->value()));
    // A count beyond int would wrap to a negative capacity.
    const float steps = std::min(history_count_->value(), 1.0e9f);
    history::instance().set_capacity(static_cast<int>(steps));
    // The choice gives back the translated name, which is the map's key. With nothing selected the
    // string is empty and the code falls back to English.
    const auto found = languages_.find(language_->GetStringSelection());
    const int code = found != languages_.end() ? found->second : language_english;
    // Compared with the running language, not with the stored one: the notice appears again at
    // each OK until the program is restarted, and stays away when the user returns to the language
    // in use.
    if (code != running_language_code()) {
        wxMessageBox(_("You need to reboot pelarn to change language setting"), _("Information"),
                     wxOK | wxICON_INFORMATION, this);
    }
    pelarn_config::instance().set_int(locale_key, code);
}

// Sets 8 and 30, which both pass validate(). The language choice keeps its selection.
void etc_config_panel::set_defaults()
{
    recent_files_count_->set_value(static_cast<float>(default_recent_files_count));
    history_count_->set_value(static_cast<float>(default_history_count));
}

wxString etc_config_panel::title() const { return _("etc..."); }

} // namespace pelarn
