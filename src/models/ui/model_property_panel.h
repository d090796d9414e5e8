// The base of the property panels of the model kinds: a titled box of labelled rows,
// each a property box of the controls family bound to one property of the target
// model.
//
// Rows that show a value worked out through the model's global matrix (a position,
// a direction, a focus, an angle about the focus) are marked "placed": the model
// raises no event of theirs when an ancestor moves, only "globalize_matrix", so the
// panel refreshes them on that event. Otherwise editing one field of such a row
// would write back the stale other two and the model would jump.
#pragma once
#include <string>
#include <vector>

#include <boost/signals2/connection.hpp>
#include <wx/sizer.h>

#include "controls/check_property_box.h"
#include "controls/color_property_box.h"
#include "controls/property_panel.h"
#include "controls/property_sizer.h"
#include "controls/slider_number_property_box.h"
#include "controls/vector_property_box.h"
#include "core/color.h"
#include "core/event_args.h"

namespace pelarn {

template <class T>
class model_property_panel : public property_panel<T> {
public:
    model_property_panel(wxWindow* parent, const wxString& title)
        : property_panel<T>(parent), box_(new wxStaticBoxSizer(wxVERTICAL, this, title)),
          rows_(new property_sizer(this, 2))
    {
    }

    void set_target(T* t) override
    {
        if (t == this->target()) return;
        property_panel<T>::set_target(t);
        matrix_connection_.disconnect();
        if (t) {
            matrix_connection_ = t->property_changed.connect([this](const property_event_args& e) {
                if (e.name() == "globalize_matrix") refresh_placed_rows();
            });
        }
    }

    void refresh_placed_rows()
    {
        for (property_ctrl_interface<T>* row : placed_) row->set_target(this->target());
    }

protected:
    using getter_of_vector = typename property_ctrl<T, vector>::getter_type;
    using setter_of_vector = typename property_ctrl<T, vector>::setter_type;
    using getter_of_float = typename property_ctrl<T, float>::getter_type;
    using setter_of_float = typename property_ctrl<T, float>::setter_type;
    using getter_of_bool = typename property_ctrl<T, bool>::getter_type;
    using setter_of_bool = typename property_ctrl<T, bool>::setter_type;

    vector_property_box<T>* add_vector(const wxString& label, getter_of_vector get, setter_of_vector set,
                                       const std::string& name, bool placed)
    {
        auto* box = new vector_property_box<T>(this, std::move(get), std::move(set), name);
        rows_->add(label, box);
        if (placed) placed_.push_back(box);
        return box;
    }

    slider_number_property_box<T, float>* add_slider(const wxString& label, getter_of_float get,
                                                     setter_of_float set, const std::string& name, float min,
                                                     float max, bool placed = false)
    {
        auto* box = new slider_number_property_box<T, float>(this, std::move(get), std::move(set), name, min, max);
        rows_->add(label, box);
        if (placed) placed_.push_back(box);
        return box;
    }

    slider_number_property_box<T, int>* add_int_slider(const wxString& label,
                                                       typename property_ctrl<T, int>::getter_type get,
                                                       typename property_ctrl<T, int>::setter_type set,
                                                       const std::string& name, float min, float max)
    {
        auto* box = new slider_number_property_box<T, int>(this, std::move(get), std::move(set), name, min, max);
        rows_->add(label, box);
        return box;
    }

    void add_color(const wxString& label, typename property_ctrl<T, color_t<float>>::getter_type get,
                   typename property_ctrl<T, color_t<float>>::setter_type set)
    {
        rows_->add(label, new color_property_box<T, color_t<float>>(this, std::move(get), std::move(set), "color"));
    }

    void add_check(const wxString& text, getter_of_bool get, setter_of_bool set, const std::string& name)
    {
        rows_->add_single(new check_property_box<T>(this, text, std::move(get), std::move(set), name), false);
    }

    // Puts the rows into the titled box and the box on the panel.
    void finish_layout()
    {
        box_->Add(rows_, 0, wxALL, 2);
        this->SetSizerAndFit(box_);
        show_no_target();
    }

    // A box shows "no target" (disabled) only once it was told so; the panel starts
    // without one.
    void show_no_target()
    {
        for (wxWindow* child : this->GetChildren()) {
            if (auto* box = dynamic_cast<property_ctrl_interface<T>*>(child)) box->set_target(nullptr);
        }
    }

    wxStaticBoxSizer* box_;
    property_sizer* rows_;

private:
    std::vector<property_ctrl_interface<T>*> placed_;
    boost::signals2::scoped_connection matrix_connection_;
};

// Setters that refuse what would leave a light without a direction: a zero or
// non-finite vector or distance leaves the light as it was (the box then shows the
// value still in effect).
template <class T>
void set_light_dir_if_valid(T* light, const vector& v)
{
    const bool finite = std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
    if (finite && (v.x != 0.0f || v.y != 0.0f || v.z != 0.0f)) light->set_dir(v);
}

template <class T>
void set_light_radius_if_valid(T* light, const float& r)
{
    if (std::isfinite(r) && r != 0.0f) light->set_radius(r);
}

} // namespace pelarn
