#include "rendering/ui/rendering_panel.h"

#include <vector>

#include <wx/intl.h>
#include <wx/notebook.h>
#include <wx/scrolwin.h>
#include <wx/settings.h>
#include <wx/sizer.h>

#include "app/ui/main_window.h"
#include "controls/least_size.h"
#include "controls/property_panel_container.h"
#include "core/pelarn_config.h"
#include "rendering/pelarn_renderer.h"
#include "rendering/ui/rendering_effect_panel.h"
#include "rendering/ui/rendering_image_panel.h"
#include "rendering/ui/rendering_setting_panel.h"
#include "rendering/ui/rendering_ui_renderer.h"
#include "rendering/ui/tone_curve_panel.h"

namespace pelarn {

namespace {

constexpr int rendering_panel_min_pane = 80;
constexpr int rendering_panel_initial_sash = 200;
constexpr int rendering_panel_scroll_rate = 16;

} // namespace

rendering_panel::rendering_panel(wxWindow* parent)
    : wxSplitterWindow(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxSP_3D | wxSP_LIVE_UPDATE,
                       wxT("splitter")),
      main_window_(dynamic_cast<main_window*>(parent))
{
    pelarn_renderer& renderer = registered_renderer();
    image_panel_ = new rendering_image_panel(this);
    auto* notebook = new wxNotebook(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, 0, wxT("notebook"));
    auto* scrolled = new wxScrolledWindow(notebook, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxVSCROLL | wxHSCROLL,
                                          wxT("panel"));
    setting_panel_ = new rendering_setting_panel(scrolled);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(setting_panel_, 0, 0, 0);
    scrolled->SetSizer(sizer, true);
    scrolled->SetScrollRate(rendering_panel_scroll_rate, rendering_panel_scroll_rate);
    scrolled->Bind(wxEVT_SIZE, [this, scrolled](wxSizeEvent& event) {
        event.Skip();
        fit_setting_page(scrolled);
    });
    notebook->AddPage(scrolled, _("Rendering setting"), false);
    effect_page_ = new rendering_effect_panel(notebook);
    notebook->AddPage(effect_page_, _("Effects"), false);
    tone_panel_ = new tone_curve_panel(notebook);
    tone_panel_->set_curve(&renderer.tone_curve());
    notebook->AddPage(tone_panel_, _("Tone"), false);
    SplitHorizontally(image_panel_, notebook, 0);
    SetMinimumPaneSize(rendering_panel_min_pane);
    // The sash stops where the image or the notebook with its tabs and pages would
    // be cut short; the buttons below the image take more rows in a narrower panel,
    // so the least is measured again at each size.
    keep_splitter_panes_least(*this);
    SetSashGravity(0.5);
    SetSashPosition(rendering_panel_initial_sash, true);
    Bind(wxEVT_SIZE, &rendering_panel::on_size, this);
    // After the image panel's: its handlers run first and count the runs.
    start_connection_ = renderer.rendering_start.connect([this](const event_args& e) { lock_ui(e); });
    effect_start_connection_ = renderer.effect_start.connect([this](const event_args& e) { lock_ui(e); });
    end_connection_ = renderer.rendering_end.connect([this](const event_args& e) { unlock_ui(e); });
}

rendering_panel::~rendering_panel() { save_split_pos(); }

void rendering_panel::restore_split_pos()
{
    pending_split_pos_ = pelarn_config::instance().get_int(split_pos_key, default_split_pos);
    SetSashPosition(pending_split_pos_, true);
}

void rendering_panel::on_size(wxSizeEvent& event)
{
    event.Skip();
    // After the image panel's sizer has laid its buttons out at the new width.
    CallAfter([this] { keep_splitter_panes_least(*this); });
    if (pending_split_pos_ >= 0 && event.GetSize().GetHeight() > pending_split_pos_ + rendering_panel_min_pane) {
        // After the splitter's own handling of this size, which moves the sash by
        // the gravity.
        const int pos = pending_split_pos_;
        pending_split_pos_ = -1;
        CallAfter([this, pos] { SetSashPosition(pos, true); });
    }
}

void rendering_panel::fit_setting_page(wxScrolledWindow* page)
{
    // The settings flow onto as many rows as the page's width needs. Where that makes
    // them taller than the page, the vertical scroll bar takes its width from them.
    const wxSize room = page->GetSize();
    if (room.x <= 0) return;
    setting_panel_->fit_width(room.x);
    if (setting_panel_->GetSize().y > room.y)
        setting_panel_->fit_width(room.x - wxSystemSettings::GetMetric(wxSYS_VSCROLL_X, page));
    page->FitInside();
}

void rendering_panel::save_split_pos()
{
    // A position never applied (the window never got its size) is kept as it was.
    const int pos = pending_split_pos_ >= 0 ? pending_split_pos_ : GetSashPosition();
    pelarn_config::instance().set_int(split_pos_key, pos);
}

void rendering_panel::add_effect_panel(wxWindow* panel, const std::string& class_name)
{
    property_panel_container* container = effect_page_->container();
    panel->Reparent(container);
    container->add_panel(panel, class_name, false, false);
}

void rendering_panel::enable_ui(bool enable)
{
    if (main_window_) {
        main_window_->enable_windows(enable, enable ? std::vector<wxWindow*>{} : std::vector<wxWindow*>{this});
        main_window_->enable_menus(enable);
    }
    setting_panel_->Enable(enable);
    effect_page_->Enable(enable);
    tone_panel_->Enable(enable);
}

void rendering_panel::lock_ui(const event_args&) { enable_ui(false); }

void rendering_panel::unlock_ui(const event_args&)
{
    // The end of a run whose successor has started: that run still reads the scene.
    if (image_panel_->run_in_progress())
        return;
    enable_ui(true);
}

} // namespace pelarn
