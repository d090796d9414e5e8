/*
 * Turns window layouts into XML and back. Reading goes from the bytes or file through read_parsed
 * to read_document, which makes a panel for each main or floating window; read_pane and read_split
 * then call each other down the tree of splits. Writing walks the same tree with write_pane.
 * Unknown elements are skipped, but a wrong root, a bad flag, a bad floating position or size, or
 * too deep a nesting throws std::runtime_error, while a bad select or split pos falls back to 0 or
 * to no value.
 */
#include "core/window_layout.h"

#include "util/atomic_file_writer.h"
#include "util/error.h"
#include "util/input_file.h"
#include "util/string_functions.h"
#include "util/xml_document.h"
#include "util/xml_string.h"

#include <functional>
#include <sstream>
#include <stdexcept>

#include <xercesc/dom/DOM.hpp>

namespace pelarn {

// Must stay equal to the xmlns in the default text below. The writer puts it on the root; the
// reader does not compare it.
const char* const window_layout_namespace = "urn:pelarn:window-layout";

// The window names stand tight between their tags because own_text_of does not trim: a space or
// line break there would become part of the name.
const char* const default_window_layout_text =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\" ?>"
    "<pelarn-window-layout xmlns=\"urn:pelarn:window-layout\">"
    "  <main-window>"
    "    <split dir=\"vertical\" pos=\"540\">"
    "      <first-pane>"
    "        <group select=\"0\">"
    "          <window visible=\"1\">model_view_container</window>"
    "          <window visible=\"1\">uv_view_panel</window>"
    "          <window visible=\"1\">rendering_panel</window>"
    "          <window visible=\"1\">python_panel</window>"
    "        </group>"
    "      </first-pane>"
    "      <second-pane>"
    "        <split dir=\"horizontal\" pos=\"180\">"
    "          <first-pane>"
    "            <group select=\"0\">"
    "              <window visible=\"1\">model_editor_property_panel</window>"
    "              <window visible=\"1\">uv_editor_property_panel</window>"
    "            </group>"
    "          </first-pane>"
    "          <second-pane>"
    "            <group select=\"0\">"
    "              <window visible=\"1\">model_list_panel</window>"
    "              <window visible=\"1\">material_list_panel</window>"
    "              <window visible=\"1\">texture_source_list_panel</window>"
    "            </group>"
    "          </second-pane>"
    "        </split>"
    "      </second-pane>"
    "    </split>"
    "  </main-window>"
    "</pelarn-window-layout>";

// The splits are held by pointer, so their contents are compared, not their addresses; two layouts
// read separately can then be equal. Once both are known to have a split or to have none, testing
// one side is enough.
bool layout_pane::operator==(const layout_pane& other) const
{
    if (groups != other.groups || bool(split) != bool(other.split)) return false;
    return !split || *split == *other.split;
}

namespace window_layout_detail {

constexpr const char* root_tag = "pelarn-window-layout";

// The layout format has no namespaces: names are compared as written.
std::string tag_of(const xercesc::DOMElement& element)
{
    return to_utf8(element.getTagName());
}

// The element's own text; nested elements are not searched, so a hostile window
// element cannot send the recursive text lookup of the XML library down a deep tree.
std::string own_text_of(const xercesc::DOMElement& element)
{
    // Text may come in several nodes, for instance around a comment or a CDATA section; the pieces
    // are joined in document order.
    std::string text;
    for (const xercesc::DOMNode* node = element.getFirstChild(); node; node = node->getNextSibling()) {
        const auto type = node->getNodeType();
        if (type == xercesc::DOMNode::TEXT_NODE || type == xercesc::DOMNode::CDATA_SECTION_NODE) {
            text += to_utf8(node->getNodeValue());
        }
    }
    return text;
}

bool has_attribute(const xercesc::DOMElement& element, const char* name)
{
    return element.hasAttribute(xml_string(name).c_str());
}

// A plain decimal integer that fits an int, nothing before or after it.
std::optional<int> parse_int(const std::string& text)
{
    if (text.empty()) return std::nullopt;
    // One leading sign is allowed, but a sign alone is no number.
    std::size_t i = text[0] == '-' || text[0] == '+' ? 1 : 0;
    if (i == text.size()) return std::nullopt;
    long long value = 0;
    for (; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9') return std::nullopt;
        value = value * 10 + (text[i] - '0');
        // Checking after each digit keeps the long long from overflowing however long the text is.
        // The limit is one above the largest int so that -2147483648 gets through; the same digits
        // without the minus are refused after the loop.
        if (value > 2147483648LL) return std::nullopt;
    }
    if (text[0] == '-') value = -value;
    if (value > 2147483647LL) return std::nullopt;
    return static_cast<int>(value);
}

// Only the exact texts 1 and 0 count; "true" or " 1" is refused, and `what` names the attribute in
// the message.
bool parse_flag(const std::string& text, const std::string& what)
{
    if (text == "1") return true;
    if (text == "0") return false;
    PELARN_THROW(std::runtime_error, "invalid " + what + " value '" + text_excerpt(text) + "'");
}

// `low` is the least value for both numbers: 1 for a size, so that a zero width is refused, and
// -max_layout_coordinate for a position, which may be negative. Characters left over after the
// pair also refuse the text.
std::pair<int, int> parse_pair(const std::string& text, const char* what, int low)
{
    std::istringstream in(text);
    std::pair<int, int> value;
    if (!read_int_pair(in, value) || in.peek() != std::char_traits<char>::eof() || value.first < low
        || value.second < low || value.first > max_layout_coordinate
        || value.second > max_layout_coordinate) {
        PELARN_THROW(std::runtime_error,
                     std::string("invalid floating window ") + what + " '" + text_excerpt(text) + "'");
    }
    return value;
}

layout_group read_group(const xercesc::DOMElement& element)
{
    layout_group group;
    // A missing or malformed select means the first window. The index is not compared with the
    // number of windows here.
    group.select = parse_int(attribute_of(element, "select")).value_or(0);
    for (const xercesc::DOMElement* child : child_elements(element)) {
        if (tag_of(*child) != "window") continue;
        group.windows.push_back({own_text_of(*child), parse_flag(attribute_of(*child, "visible"), "window visible")});
    }
    return group;
}

// Declared ahead because read_split and read_pane call each other.
layout_pane read_pane(const xercesc::DOMElement& element, int depth);

std::shared_ptr<layout_split> read_split(const xercesc::DOMElement& element, int depth)
{
    // The parser runs with unlimited depth, so this check is what bounds the recursion. A panel
    // starts at depth 0 and each split adds one, which allows max_split_depth splits inside one
    // another. It has to stand before the children are read.
    if (depth >= max_split_depth) PELARN_THROW(std::runtime_error, "the layout nests its splits too deep");
    auto split = std::make_shared<layout_split>();
    // Anything other than "horizontal", also a misspelt direction, gives a vertical split.
    split->dir = attribute_of(element, "dir") == "horizontal" ? layout_horizontal : layout_vertical;
    for (const xercesc::DOMElement* child : child_elements(element)) {
        const std::string tag = tag_of(*child);
        if (tag == "first-pane" || tag == "second-pane") {
            // The children stay in document order, each with a flag that tells whether it is the
            // second pane; neither their number nor a repeated pane is checked here.
            split->children.push_back({tag == "second-pane", read_pane(*child, depth + 1)});
        }
    }
    // Unlike a group's select, a missing or malformed pos stays empty, so that the user of the
    // layout can tell it from a real 0.
    split->pos = parse_int(attribute_of(element, "pos"));
    return split;
}

layout_pane read_pane(const xercesc::DOMElement& element, int depth)
{
    layout_pane pane;
    for (const xercesc::DOMElement* child : child_elements(element)) {
        const std::string tag = tag_of(*child);
        if (tag == "group") {
            pane.groups.push_back(read_group(*child));
        } else if (tag == "split") {
            pane.split = read_split(*child, depth);
            // The first split ends the pane: groups or splits after it are ignored. write_pane
            // therefore puts the groups in front.
            break;
        }
    }
    return pane;
}

layout_panel read_floating(const xercesc::DOMElement& element)
{
    layout_panel panel;
    panel.floating = true;
    // Attributes apply in this order up to the first missing one.
    if (has_attribute(element, "pos")) {
        panel.pos = parse_pair(attribute_of(element, "pos"), "pos", -max_layout_coordinate);
        // Each attribute is looked at only if the one before it is there. With pos and visible but
        // no size, pos alone is taken and the visible value is not even parsed.
        if (has_attribute(element, "size")) {
            panel.size = parse_pair(attribute_of(element, "size"), "size", 1);
            if (has_attribute(element, "visible")) {
                panel.visible = parse_flag(attribute_of(element, "visible"), "floating window visible");
                if (has_attribute(element, "dockable")) {
                    panel.dockable = parse_flag(attribute_of(element, "dockable"), "floating window dockable");
                }
            }
        }
    }
    // The contents are read whichever attributes were there; depth starts again at 0 for each
    // floating window.
    panel.pane = read_pane(element, 0);
    return panel;
}

window_layout read_document(const xml_document& document)
{
    const xercesc::DOMElement& root = document.root();
    if (tag_of(root) != root_tag) {
        PELARN_THROW(std::runtime_error, "invalid root element tag name '" + text_excerpt(tag_of(root)) + "'");
    }
    window_layout layout;
    // Panels keep the order of the document. A root without any known element gives a layout with
    // no panels, which is not an error here.
    for (const xercesc::DOMElement* child : child_elements(root)) {
        const std::string tag = tag_of(*child);
        if (tag == "main-window") {
            layout_panel panel;
            panel.pane = read_pane(*child, 0);
            layout.panels.push_back(std::move(panel));
        } else if (tag == "floating-window") {
            layout.panels.push_back(read_floating(*child));
        }
    }
    return layout;
}

// The parser's own reasons (line, column) are not kept: a layout that cannot be
// read is simply replaced by the default one.
window_layout read_parsed(const std::function<xml_document()>& parse)
{
    // Held by pointer so that the document can be made inside the try block and still be there
    // after it.
    std::unique_ptr<xml_document> document;
    try {
        document = std::make_unique<xml_document>(parse());
    } catch (const std::runtime_error&) {
        PELARN_THROW(std::runtime_error, "failed to parse the layout file");
    }
    // Outside the try block on purpose of the messages: an invalid flag or root name reported by
    // read_document reaches the caller with its own text, not as a parse failure.
    return read_document(*document);
}

std::string pair_text(const std::pair<int, int>& value)
{
    std::ostringstream out;
    write_int_pair(out, value);
    return out.str();
}

// Writes what read_pane reads, one element per group, then the split with its panes by recursion.
void write_pane(xercesc::DOMElement& parent, const layout_pane& pane)
{
    for (const layout_group& group : pane.groups) {
        xercesc::DOMElement& element = append_element(parent, "group");
        set_attribute(element, "select", std::to_string(group.select));
        for (const layout_window& window : group.windows) {
            xercesc::DOMElement& window_element = append_element(element, "window");
            set_text(window_element, window.name);
            set_attribute(window_element, "visible", window.visible ? "1" : "0");
        }
    }
    if (!pane.split) return;
    xercesc::DOMElement& split = append_element(parent, "split");
    set_attribute(split, "dir", pane.split->dir == layout_horizontal ? "horizontal" : "vertical");
    // No position means no attribute, which reads back as no position.
    if (pane.split->pos) set_attribute(split, "pos", std::to_string(*pane.split->pos));
    for (const layout_split_child& child : pane.split->children) {
        write_pane(append_element(split, child.second ? "second-pane" : "first-pane"), child.pane);
    }
}

} // namespace window_layout_detail

window_layout read_window_layout(const std::string& bytes)
{
    // Capturing by reference is enough, as read_parsed calls the function before it returns.
    return window_layout_detail::read_parsed([&bytes] {
        return xml_document::read_memory(bytes, "fake-system-id", nullptr, xml_document::namespaces::off,
                                         xml_unlimited_depth);
    });
}

window_layout read_window_layout_file(const std::string& path)
{
    return window_layout_detail::read_parsed([&path] {
        // The check comes before the parser opens the path. As it runs inside the callback, a
        // std::runtime_error from it is also reported as a failure to parse.
        require_regular_file(path, max_settings_file_size, "the layout file");
        // Its splits' nesting is checked as they are read (max_split_depth).
        return xml_document::read_file(path, nullptr, xml_document::namespaces::off, xml_unlimited_depth);
    });
}

std::string write_window_layout(const window_layout& layout)
{
    xml_document document("", window_layout_detail::root_tag);
    xercesc::DOMElement& root = document.root();
    // Set as an ordinary attribute, since the document is created with an empty namespace and the
    // reader parses with namespaces off.
    set_attribute(root, "xmlns", window_layout_namespace);
    for (const layout_panel& panel : layout.panels) {
        xercesc::DOMElement& element = append_element(root, panel.floating ? "floating-window" : "main-window");
        // A main window gets no attributes, and read_document looks for none on it. For a floating
        // one, values that are not set are left out.
        if (panel.floating) {
            if (panel.visible) set_attribute(element, "visible", *panel.visible ? "1" : "0");
            if (panel.pos) set_attribute(element, "pos", window_layout_detail::pair_text(*panel.pos));
            if (panel.size) set_attribute(element, "size", window_layout_detail::pair_text(*panel.size));
            if (panel.dockable) set_attribute(element, "dockable", *panel.dockable ? "1" : "0");
        }
        window_layout_detail::write_pane(element, panel.pane);
    }
    return document.to_bytes();
}

void write_window_layout_file(const window_layout& layout, const std::string& path)
{
    // The whole text is built before write_file is called, so an exception while building it
    // leaves the file at the path untouched.
    atomic_file_writer::write_file(path, write_window_layout(layout));
}

} // namespace pelarn
