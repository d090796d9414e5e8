// Places of the window families in the order of `pelarn_gui_api`.
//
// Rule: a Python base class is registered before the classes derived from it, so
// the constants and the `window` class come first and every control after them;
// `window_event_connection` is registered last. Types used only as arguments or
// results may come later than their users: pybind11 looks them up at call time.
// A family that registers several classes uses places just after its own.
#pragma once
// Every user of a place registers with PELARN_SCRIPT_REGISTRAR.
#include "python/scripting_modules.h"

namespace pelarn::py::gui_order {
constexpr int constants = 100;
constexpr int window = 200;
constexpr int panel = 300;
constexpr int text_box = 400;
constexpr int timer = 500;
constexpr int simple_controls = 600;
constexpr int value_boxes = 700;
constexpr int file_dialogs = 800;
constexpr int items_controls = 900;
constexpr int sizers = 1000;
constexpr int geometry = 1100;
constexpr int message_box = 1200;
constexpr int dialog = 1300;
constexpr int menus = 1400;
constexpr int notebook = 1500;
constexpr int tree_ctrl = 1600;
constexpr int window_event_connection = 9000;
} // namespace pelarn::py::gui_order
