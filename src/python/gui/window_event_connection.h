// What every `connect_` method of a script window returns: the link between a
// script's handler and one of the window's signals, which also watches the window.
//
// Rule: dropping the object never cuts the link. Once the window is gone (or a
// script deleted it and it waits for idle to be destroyed) the object reports itself
// not connected and `disconnect` does nothing; the link dies with the window's
// signals. Every copy watches the window by itself.
#pragma once
#include <boost/signals2/connection.hpp>

#include "python/gui/py_window.h"

namespace pybind11 {
class object;
}

namespace pelarn::py::gui {

class PELARN_SCRIPT_EXPORT window_event_connection : public boost::signals2::connection {
public:
    window_event_connection(const boost::signals2::connection& link, wxWindow* window);
    window_event_connection(const window_event_connection& other);
    window_event_connection& operator=(const window_event_connection& other);
    virtual ~window_event_connection();

    bool connected() const { return window_ != nullptr && boost::signals2::connection::connected(); }
    void disconnect() const
    {
        if (window_) boost::signals2::connection::disconnect();
    }
    // Null once the window is gone.
    wxWindow* window() const { return window_; }

private:
    void watch();
    void on_window_destroyed(wxWindow* dying);

    wxWindow* window_;
    boost::signals2::scoped_connection destroyed_link_;
};

// The connect pattern: wraps `handler` (any object; it is not checked for being
// callable) in a slot that calls it with the signal's accessor object, prints a
// Python error and goes on; connects it at the end of `signal`'s slots; returns the
// connection watching `window`.
PELARN_SCRIPT_EXPORT window_event_connection connect_window_handler(window_signal& signal,
                                                                    const pybind11::object& handler,
                                                                    wxWindow* window);

} // namespace pelarn::py::gui
