// The accessors behind the Python classes `menu` and `menu_item`.
//
// Rule: an accessor follows its menu or item and empties itself when that is
// destroyed (py_menu.h): the main window's menus die with it, before the
// exit handlers of scripts run. Every member then raises "the menu has been deleted!"
// or "the menu item has been deleted!" instead of touching freed memory.
#pragma once
#include <boost/signals2/connection.hpp>

#include "python/gui/py_menu.h"
#include "python/scripting_modules.h"

namespace pelarn::py::gui {

class PELARN_SCRIPT_EXPORT menu_proxy {
public:
    explicit menu_proxy(py_menu* menu);
    menu_proxy(const menu_proxy& other) : menu_proxy(other.menu_) {}
    menu_proxy& operator=(const menu_proxy& other);

    // std::logic_error once the menu is gone.
    py_menu& real_menu() const;

private:
    void watch();

    py_menu* menu_;
    boost::signals2::scoped_connection link_;
};

class PELARN_SCRIPT_EXPORT menu_item_proxy {
public:
    explicit menu_item_proxy(py_menu_item* item);
    menu_item_proxy(const menu_item_proxy& other) : menu_item_proxy(other.item_) {}
    menu_item_proxy& operator=(const menu_item_proxy& other);

    // std::logic_error once the item is gone.
    py_menu_item& real_item() const;

private:
    void watch();

    py_menu_item* item_;
    boost::signals2::scoped_connection link_;
};

} // namespace pelarn::py::gui
