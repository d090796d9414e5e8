// The window layout file ("layout.xml") as plain data: which dock windows sit in
// which tab group, how the groups are split, and which floating frames exist.
// The dock manager turns its live pane trees into a `window_layout` to write
// one, and applies a `window_layout` that was read; this file knows no windows,
// so the reader can be tested and fuzzed without a display.
//
// The rule it keeps: reading either yields a complete, checked layout or throws
// std::runtime_error, so a malformed or hostile file never reaches the windows.
// A file is refused when it is not well-formed XML, has another root element,
// nests splits deeper than `max_split_depth`, marks a tab with a `visible` other
// than "0"/"1", or gives a floating frame a position or size that is present but
// not two integers in range. Values the format itself tolerates stay tolerated:
// an unknown element is skipped, a missing or malformed `select` reads as 0, a
// missing or malformed split `pos` leaves the sash where it is, and a floating
// frame's attributes are read in the order pos, size, visible, dockable up to
// the first missing one.
//
// The model keeps an element's children in document order, repeats included,
// because a layout is applied step by step: two `group` children of one pane
// are both applied, in order, and a `split` ends the visit of its parent.
#pragma once
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace pelarn {

// Split directions as the pane tree stores them.
enum layout_split_dir { layout_leaf = 0, layout_horizontal = 1, layout_vertical = 2 };

struct layout_window {
    std::string name;
    bool visible = true;

    bool operator==(const layout_window& other) const
    {
        return name == other.name && visible == other.visible;
    }
};

struct layout_group {
    int select = 0;
    std::vector<layout_window> windows;

    bool operator==(const layout_group& other) const
    {
        return select == other.select && windows == other.windows;
    }
};

struct layout_split;

// The content of an element that holds a pane (`main-window`, `floating-window`,
// `first-pane`, `second-pane`): the `group` children before the first `split`,
// then that split, if any.
struct layout_pane {
    std::vector<layout_group> groups;
    std::shared_ptr<layout_split> split;

    bool operator==(const layout_pane& other) const;
};

struct layout_split_child {
    bool second = false;  // a `second-pane` element, else `first-pane`
    layout_pane pane;

    bool operator==(const layout_split_child& other) const
    {
        return second == other.second && pane == other.pane;
    }
};

struct layout_split {
    layout_split_dir dir = layout_vertical;
    std::optional<int> pos;
    std::vector<layout_split_child> children;

    bool operator==(const layout_split& other) const
    {
        return dir == other.dir && pos == other.pos && children == other.children;
    }
};

// One `main-window` or `floating-window` element. The frame's attributes are
// those read before the first missing one; a main window has none.
struct layout_panel {
    bool floating = false;
    std::optional<std::pair<int, int>> pos;
    std::optional<std::pair<int, int>> size;
    std::optional<bool> visible;
    std::optional<bool> dockable;
    layout_pane pane;

    bool operator==(const layout_panel& other) const
    {
        return floating == other.floating && pos == other.pos && size == other.size
            && visible == other.visible && dockable == other.dockable && pane == other.pane;
    }
};

struct window_layout {
    std::vector<layout_panel> panels;  // document order

    bool operator==(const window_layout& other) const { return panels == other.panels; }
};

// Splits nested deeper than this are refused; the program's own layouts use a
// handful of levels, and the limit keeps the recursive readers off the stack's end.
constexpr int max_split_depth = 64;
// Screen positions and frame sizes beyond this are refused: no screen is that
// large, and a frame that big would stall the window system.
constexpr int max_layout_coordinate = 32767;

// The namespace written on the root element; the reader does not look at it.
extern const char* const window_layout_namespace;
// The built-in default layout, as a file text.
extern const char* const default_window_layout_text;

// std::runtime_error with the reasons listed above.
window_layout read_window_layout(const std::string& bytes);
window_layout read_window_layout_file(const std::string& path);

// The pretty-printed file text. Writing the file replaces it atomically: on
// failure the old file stays and std::runtime_error is thrown.
std::string write_window_layout(const window_layout& layout);
void write_window_layout_file(const window_layout& layout, const std::string& path);

} // namespace pelarn
