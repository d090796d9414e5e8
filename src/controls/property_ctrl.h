// The binding between one control and one named property of an object of class T:
// the control shows the getter's value, edits go to the setter, and the object's
// property events refresh the control. The binding records no undo and validates
// nothing; the object's setter does both.
#pragma once
#include <cmath>
#include <limits>
#include <string>
#include <type_traits>
#include <utility>

#include <boost/function.hpp>
#include <boost/signals2/connection.hpp>
#include <wx/window.h>

#include "controls/property_ctrl_interface.h"
#include "core/event_args.h"
#include "util/scoped_flag.h"

namespace pelarn {

template <class T, class V>
class property_ctrl : public property_ctrl_interface<T> {
public:
    using getter_type = boost::function<V(T*)>;
    using setter_type = boost::function<void(T*, V)>;
    using filter_type = boost::function<V(V)>;

    // An empty setter makes the binding read-only; an empty getter shows the box
    // kind's default value.
    property_ctrl(getter_type getter, setter_type setter, std::string name)
        : getter_(std::move(getter)), setter_(std::move(setter)), name_(std::move(name))
    {
    }

    ~property_ctrl() override { connection_.disconnect(); }

    property_ctrl(const property_ctrl&) = delete;
    property_ctrl& operator=(const property_ctrl&) = delete;

    // Moves the binding to t and refreshes the control, also when t is the
    // current target.
    void set_target(T* t) override
    {
        if (t != target_) {
            connection_.disconnect();
            target_ = t;
            if (t) {
                connection_ = t->property_changed.connect(
                    [this](const property_event_args& e) { on_property_changed(e); });
            }
        }
        refresh();
    }

    void on_property_changed(const property_event_args& e)
    {
        if (!e.matches(name_)) return;
        // The event of this box's own write: the control already shows the edit.
        if (updating_) return;
        refresh();
    }

    // Writes an edited value to the target through the setter, then shows the value
    // in effect: a setter that clamps or refuses the value must not leave the typed
    // one on screen as if it held. Box kinds whose control has a set_value of its own
    // call this one qualified.
    void set_value(V v)
    {
        if (updating_ || !setter_ || !target_) return;
        const scoped_flag guard(updating_);
        if (filter_) v = filter_(v);
        setter_(target_, v);
        if (target_) update_control();
    }

    T* target() const { return target_; }
    const std::string& name() const { return name_; }
    // Applied to every edited value before the setter (empty: none).
    void set_filter(filter_type filter) { filter_ = std::move(filter); }

protected:
    // Shows the target's value in the control; called only by the binding, with
    // `updating` set, so the control's own change events write nothing back.
    virtual void update_control() = 0;

    // The common first step of update_control: a control without a target is
    // disabled and keeps what it shows (false); with one it is enabled (true).
    bool enable_for_target(wxWindow* control) const
    {
        control->Enable(target_ != nullptr);
        return target_ != nullptr;
    }

    // The getter's value for the target, or the box kind's default without a getter.
    V value_or(V fallback) const { return getter_ ? getter_(target_) : fallback; }

    // Applied to an edited value before the setter when not empty. Boxes may
    // install one; none of the standard kinds does.
    filter_type filter_;

private:
    void refresh()
    {
        if (updating_) return;
        const scoped_flag guard(updating_);
        update_control();
    }

    T* target_ = nullptr;
    getter_type getter_;
    setter_type setter_;
    std::string name_;
    bool updating_ = false;
    boost::signals2::connection connection_;
};

// A number box value (a float) as the property's number type: integers truncate
// toward zero and saturate at their range (NaN gives 0), floats pass unchanged.
template <class V>
V number_to_property(float v)
{
    if constexpr (std::is_integral_v<V>) {
        if (std::isnan(v)) return V(0);
        const double t = std::trunc(double(v));
        if (t <= double(std::numeric_limits<V>::min())) return std::numeric_limits<V>::min();
        if (t >= double(std::numeric_limits<V>::max())) return std::numeric_limits<V>::max();
        return V(t);
    } else {
        return V(v);
    }
}

} // namespace pelarn
