#include "models/ui/model_list_panel.h"

#include <stdexcept>

#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/intl.h>
#include <wx/menu.h>
#include <wx/panel.h>
#include <wx/sizer.h>

#include "commands/shortcut_manager.h"
#include "controls/image_file_dialog.h"
#include "controls/property_panel_container.h"
#include "controls/property_panel_interface.h"
#include "controls/tool_bar.h"
#include "controls/tool_bar_item.h"
#include "controls/typed_path_answer.h"
#include "core/consecutive_name.h"
#include "core/document.h"
#include "core/history.h"
#include "core/pelarn_config.h"
#include "models/ambient_light.h"
#include "models/camera.h"
#include "models/directional_light.h"
#include "models/group_model.h"
#include "models/line_light.h"
#include "models/model_selection_operations.h"
#include "models/model_tree_operations.h"
#include "models/plane_light.h"
#include "models/point_light.h"
#include "models/polygon_mesh.h"
#include "models/root_model.h"
#include "models/skeleton/skeleton.h"
#include "models/template_plane.h"
#include "models/ui/model_tree_view.h"
#include "models/ui/model_ui_support.h"
#include "util/string_functions.h"

namespace pelarn {

namespace {

constexpr int model_list_tool_size = 24;
constexpr int model_list_min_pane = 80;
// Rows of the tree the list keeps however little room the dock has for it.
constexpr int model_list_least_rows = 4;
const char* const model_list_split_key = "model_list_panel.split_pos";

struct model_list_new_item {
    int id;
    const char* label;
    const char* bitmap;
    const char* base;
    model* (*make)();
};

// In the menu's order (not the ids' order).
const model_list_new_item model_list_new_items[] = {
    {model_list_panel::new_polygon_mesh_id, wxTRANSLATE("New polygon mesh"), "polygon_mesh.png", "obj",
     []() -> model* { return new polygon_mesh(); }},
    {model_list_panel::new_group_id, wxTRANSLATE("New group"), "group_model.png", "group",
     []() -> model* { return new group_model(); }},
    {model_list_panel::new_directional_light_id, wxTRANSLATE("New directional light"), "directional_light.png", "light",
     []() -> model* { return new directional_light(); }},
    {model_list_panel::new_point_light_id, wxTRANSLATE("New point light"), "point_light.png", "light",
     []() -> model* { return new point_light(); }},
    {model_list_panel::new_line_light_id, wxTRANSLATE("New line light"), "line_light.png", "light",
     []() -> model* { return new line_light(); }},
    {model_list_panel::new_plane_light_id, wxTRANSLATE("New plane light"), "plane_light.png", "light",
     []() -> model* { return new plane_light(); }},
    {model_list_panel::new_ambient_light_id, wxTRANSLATE("New ambient light"), "ambient_light.png", "light",
     []() -> model* { return new ambient_light(); }},
    {model_list_panel::new_camera_id, wxTRANSLATE("New camera"), "camera.png", "camera",
     []() -> model* { return new camera(); }},
    {model_list_panel::new_template_id, wxTRANSLATE("New template"), "template_plane.png", "template", nullptr},
    {model_list_panel::new_skeleton_id, wxTRANSLATE("New skeleton"), "skeleton.png", "skeleton",
     []() -> model* { return new skeleton(); }},
};

} // namespace

model_list_panel::model_list_panel(wxWindow* parent)
    : wxSplitterWindow(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxSP_3D | wxSP_LIVE_UPDATE,
                       wxT("splitter")),
      new_model_menu_(std::make_unique<wxMenu>()),
      shortcuts_(std::make_unique<shortcut_manager>(this))
{
    auto* upper = new wxPanel(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxNO_BORDER,
                              wxT("panel"));
    tools_ = new tool_bar(upper, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxNO_BORDER, wxT("tool_bar"));
    auto tool = [this](int id, const wxString& label, const wxString& help, const char* bitmap) {
        tools_->add_item(id, label, model_ui_bitmap(bitmap, model_list_tool_size), help, tool_bar_item::normal);
    };
    tool(new_model_id, _("New model"), _("Create a new model"), "create_model.png");
    tool(copy_id, _("Copy"), _("Copy selected models"), "copy_model.png");
    tool(delete_id, _("Delete"), _("Delete selected models"), "delete.png");
    tool(compose_id, _("Compose"), _("Compose selected models"), "compose_model.png");
    tool(divide_id, _("Divide"), _("Divide selected models"), "divide_model.png");
    tree_view_ = new model_tree_view(upper);
    // What the list cannot do without, which the dock leaves it when the panels beside
    // it want the room: the tool bar and a few rows of the tree above the sash (the
    // upper pane's least, which the sash respects), and the least pane below.
    tree_view_->SetMinSize(wxSize(-1, model_list_least_rows * tree_view_->pitch()));
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(tools_, 0, wxEXPAND | wxALL, 2);
    sizer->Add(tree_view_, 1, wxEXPAND | wxALL, 2);
    upper->SetSizerAndFit(sizer);

    container_ = new property_panel_container(this);
    SplitHorizontally(upper, container_, 0);
    SetMinimumPaneSize(model_list_min_pane);
    SetSashGravity(0.5);
    SetMinSize(wxSize(-1, sizer->GetMinSize().y + GetSashSize() + model_list_min_pane));

    new_model_menu_->AppendSeparator();
    for (const model_list_new_item& item : model_list_new_items) {
        auto* entry = new wxMenuItem(new_model_menu_.get(), item.id, wxGetTranslation(item.label));
        entry->SetBitmap(model_ui_bitmap(item.bitmap, 16));
        new_model_menu_->Append(entry);
    }

    Bind(wxEVT_MENU, &model_list_panel::on_command, this, new_model_id, new_skeleton_id);
    Bind(wxEVT_SIZE, &model_list_panel::on_size, this);
    property_connection_ = model::model_property_changed.connect(
        [this](const property_event_args& e) { on_model_property_changed(e); });
    tree_connection_ =
        model::tree_changed.connect([this](const collection_changed_args<model*>& e) { on_model_tree_changed(e); });
}

model_list_panel::~model_list_panel()
{
    pelarn_config::instance().set_int(model_list_split_key, GetSashPosition());
}

void model_list_panel::restore_split_pos()
{
    pending_split_pos_ = pelarn_config::instance().get_int(model_list_split_key, default_split_pos);
    SetSashPosition(pending_split_pos_, true);
}

void model_list_panel::on_size(wxSizeEvent& e)
{
    e.Skip();
    if (pending_split_pos_ < 0 || GetClientSize().y <= 2 * model_list_min_pane) return;
    // After the splitter's own handling of this size, which applies the gravity.
    CallAfter([this]() {
        if (pending_split_pos_ < 0) return;
        SetSashPosition(pending_split_pos_, true);
        pending_split_pos_ = -1;
    });
}

void model_list_panel::add_new_model(model* m, const std::string& base, const std::string& group_name)
{
    std::unique_ptr<model> owned(m);
    history_grouping_scope group(group_name);
    m->set_name(make_consecutive_name(base, model::all()));
    document::instance().add_data(m);
    owned.release();
    model* s = model::main_selection();
    if (model* parent = s->parent())
        parent->insert_child(parent->child_index_of(s) + 1, m);
    else
        s->insert_child(0, m);
    select_only_model(m);
}

void model_list_panel::add_template(const std::string& path)
{
    auto* plane = new template_plane(path);
    add_new_model(plane, "template", "load template image");
    plane->set_name(to_std_string(wxFileName(to_wx_string(path)).GetFullName()));
}

void model_list_panel::on_command(wxCommandEvent& e) { run_command(e.GetId()); }

void model_list_panel::run_command(int id)
{
    try {
        switch (id) {
        case new_model_id:
            PopupMenu(new_model_menu_.get(), ScreenToClient(wxGetMousePosition()));
            return;
        case copy_id:
            copy_selected_models();
            return;
        case delete_id:
            delete_selected_models();
            return;
        case compose_id:
            compose_selected_models();
            return;
        case divide_id:
            divide_selected_models();
            return;
        case new_template_id: {
            wxFileDialog dialog(wxGetTopLevelParent(this), _("Open template image"), wxEmptyString, wxEmptyString,
                                picture_open_wildcard(), wxFD_OPEN | wxFD_FILE_MUST_EXIST, wxDefaultPosition, wxDefaultSize, wxT("filedlg"));
            dialog.CentreOnParent();
            answer_typed_path_at_once(dialog);
            if (dialog.ShowModal() != wxID_OK) return;
            add_template(to_std_string(dialog.GetPath()));
            return;
        }
        default:
            break;
        }
        for (const model_list_new_item& item : model_list_new_items) {
            if (item.id != id || !item.make) continue;
            model* m = item.make();
            add_new_model(m, item.base, std::string("new ") + m->type()->name);
        }
    } catch (const std::exception& error) {
        show_model_error(error);
    }
}

void model_list_panel::on_model_property_changed(const property_event_args& e)
{
    if (!e.is_all() && e.name() != "select") return;
    // The first selected model stays the first when the model whose event this is
    // is not selected and not the one shown, or is a free model (not in the tree).
    // A file read raises this event for every model it reads, and working out the
    // main selection walks the tree.
    const auto* sender = boost::any_cast<document_data*>(&e.sender());
    const model* m = sender ? dynamic_cast<const model*>(*sender) : nullptr;
    if (main_selection_pending_) return;
    if (m && m != model::root() && m != shown_main_ && (!m->select() || !m->parent())) return;
    follow_main_selection(false);
}

namespace {

// Linking `child` below `parent` leaves the main selection as it was when nothing in
// the child's subtree is selected or when the parent is not in the model tree (a
// free subtree being built). Decided by walking up from the parent and through the
// child's subtree in turns, so the cost is that of the shorter walk: a file builds
// chains from the top down (a leaf at a time) or from the bottom up (in a free
// subtree), and an import adds thousands of models.
bool link_leaves_main_selection(const model* parent, const model* child)
{
    const model* up = parent;
    const model* down = child;
    bool up_done = false, in_tree = false;
    bool down_done = false, selected = false;
    for (;;) {
        if (!up_done) {
            if (up == model::root() || !up) {
                up_done = true;
                in_tree = up != nullptr;
            } else {
                up = up->parent();
            }
        }
        if (!down_done) {
            if (!down || down->select()) {
                down_done = true;
                selected = down != nullptr;
            } else {
                down = child->next_descendant(down);
            }
        }
        if ((up_done && !in_tree) || (down_done && !selected)) return true;
        if (up_done && down_done) return false;
    }
}

} // namespace

void model_list_panel::on_model_tree_changed(const collection_changed_args<model*>& e)
{
    const auto* parent = boost::any_cast<model*>(&e.sender());
    bool may_change = !parent || !*parent;
    bool shown_leaves = false;
    for (const auto& change : e.changes()) {
        if (change.is_removal()) {
            // Only the removal of the shown main selection, or of a subtree holding
            // it, changes it: the first selected model stays the first.
            if (shown_main_ && (shown_main_ == change.item || shown_main_->is_descendant_of(change.item)))
                shown_leaves = may_change = true;
        } else if (!may_change && !main_selection_pending_) {
            may_change = !link_leaves_main_selection(*parent, change.item);
        }
    }
    if (may_change) follow_main_selection(shown_leaves);
}

void model_list_panel::follow_main_selection(bool shown_leaves)
{
    if (shown_leaves) {
        // The model left may be deleted before the pane is worked out again (its
        // step dropped from the history): no box keeps it meanwhile.
        if (auto* face = dynamic_cast<property_panel_interface*>(container_->current())) face->set_object(nullptr);
        shown_main_ = nullptr;
    }
    if (main_selection_pending_) return;
    main_selection_pending_ = true;
    CallAfter([this]() {
        if (main_selection_pending_) show_main_selection();
    });
}

void model_list_panel::show_main_selection()
{
    main_selection_pending_ = false;
    ++main_selection_lookups_;
    model* main = model::main_selection();
    shown_main_ = main == model::root() ? nullptr : main;
    container_->show_panel(main);
}

} // namespace pelarn
