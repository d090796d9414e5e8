// The thumbnail list over one document item list (the materials, the texture
// sources, or the texture layers of one material): the window half of
// `thumbnail_list_box_base` bound to a `document_data_list_of<T>`.
//
// The box follows its list through the list's two signals, cut when it is given
// another list or destroyed, so it never calls into a list it no longer shows.
// Reordering and renaming the selection are history groups named after the element
// pointer type ("Move an item (class pelarn::material *)"); copy and delete are the
// list's own groups.
#pragma once
#include <string>
#include <type_traits>

#include <boost/any.hpp>
#include <boost/signals2/connection.hpp>

#include "core/document_data_list_of.h"
#include "core/history.h"
#include "materials/material.h"
#include "materials/ui/thumbnail_list_box_base.h"

namespace pelarn {

template <class L>
class thumbnail_list_box : public thumbnail_list_box_base {
public:
    using list_type = L;
    using element_type = std::remove_pointer_t<typename L::item_type>;

    thumbnail_list_box(wxWindow* parent, wxWindowID id = wxID_ANY, const wxPoint& pos = wxDefaultPosition,
                       const wxSize& size = wxDefaultSize, long style = wxVSCROLL | wxHSCROLL | wxSUNKEN_BORDER,
                       const wxString& name = wxT("thumbnail_list_box"))
        : thumbnail_list_box_base(parent, id, pos, size, style, name)
    {
    }

    ~thumbnail_list_box() override
    {
        collection_connection_.disconnect();
        property_connection_.disconnect();
    }

    L* list() const { return list_; }

    void set_list(L* list)
    {
        if (list == list_) return;
        collection_connection_.disconnect();
        property_connection_.disconnect();
        list_ = list;
        forget_all_items();
        if (list_) {
            collection_connection_ = list_->collection_changed.connect(
                [this](const typename L::args_type& e) { on_list_changed(e); });
            property_connection_ =
                list_->element_property_changed.connect([this](const property_event_args& e) { on_item_property_changed(e); });
        }
        on_items_changed();
    }

protected:
    bool has_list() const override { return list_ != nullptr; }
    int item_count() const override { return list_ ? list_->size() : 0; }
    std::string item_name(int index) const override { return list_->at(index)->name(); }
    wxImage item_thumbnail(int index) const override { return list_->at(index)->thumbnail(); }
    wxSize item_thumbnail_size(int index) const override
    {
        const element_type& element = *list_->at(index);
        // A material knows the size without rendering the picture; other elements
        // hold theirs ready.
        if constexpr (std::is_base_of_v<material, element_type>) {
            return element.thumbnail_size();
        } else {
            const wxImage picture = element.thumbnail();
            return picture.IsOk() ? picture.GetSize() : wxSize(0, 0);
        }
    }
    const void* item_key(int index) const override { return list_->at(index); }
    bool item_selected(int index) const override { return list_->at(index)->select(); }
    void set_item_selected(int index, bool select) override { list_->at(index)->set_select(select); }
    void select_only_item(int index) override { list_->select_only(index >= 0 ? list_->at(index) : nullptr); }
    void rename_item(int index, const std::string& name) override { list_->at(index)->set_name(name); }

    void rename_selection(const std::string& name) override
    {
        const auto chosen = list_->selected();
        const history_grouping_scope group("Rename items (" + element_pointer_text<element_type>() + ")");
        for (element_type* element : chosen) element->set_name(name);
    }

    void move_selection(int index) override
    {
        const history_grouping_scope group("Move an item (" + element_pointer_text<element_type>() + ")");
        list_->move_selected(index);
    }

    void copy_selection() override { list_->copy_selected(); }
    void delete_selection() override { list_->delete_selected(); }

private:
    void on_list_changed(const typename L::args_type& e)
    {
        for (const auto& change : e.changes())
            if (change.is_removal()) forget_item(change.item);
        on_items_changed();
    }

    void on_item_property_changed(const property_event_args& e)
    {
        // A name or a thumbnail may change a cell; a selection changes none.
        if (e.name() != "select") forget_scroll_cells();
        if (e.matches("select")) {
            auto* const* sender = boost::any_cast<document_data*>(&e.sender());
            auto* element = sender ? dynamic_cast<element_type*>(*sender) : nullptr;
            if (element && element->select()) scroll_key_into_view(element);
        }
        if (e.matches("name")) on_items_changed();
        Refresh(false);
    }

    L* list_ = nullptr;
    boost::signals2::scoped_connection collection_connection_;
    boost::signals2::scoped_connection property_connection_;
};

} // namespace pelarn
