/*
 * Keeps a one-to-one table of keys and commands and converts it to and from XML. Reading parses
 * the document, turns each usable element into a binding and passes it to `add`, which alone
 * decides on clashes; writing walks the table in key order and builds a new document. The two maps
 * of a set mirror each other, so they must change together. The file functions add only path
 * handling to the in-memory ones.
 */
#include "core/shortcut_keys.h"

#include <charconv>

#include <xercesc/dom/DOMElement.hpp>

#include "util/atomic_file_writer.h"
#include "util/input_file.h"
#include "util/xml_document.h"

namespace pelarn {

namespace {

const char* const shortcut_keys_namespace = "http://pelarn.org/shortcut-keys";
const char* const shortcut_keys_root = "pelarn-shortcut-keys";
const char* const shortcut_key_element = "shortcut-key";

// The whole text as a decimal int: no blanks, no "+", no hexadecimal, no overflow.
bool shortcut_keys_parse_int(const std::string& text, int& out)
{
    if (text.empty()) return false;
    const char* end = text.data() + text.size();
    // Parsing stops at the first character that does not fit, so "12a" yields 12 with the end not
    // reached and is refused; "-5" passes.
    const auto result = std::from_chars(text.data(), end, out);
    return result.ec == std::errc() && result.ptr == end;
}

shortcut_key_set shortcut_keys_from(const xml_document& doc)
{
    shortcut_key_set set;
    for (xercesc::DOMElement* e : child_elements(doc.root())) {
        // Elements are picked by local name alone; the namespace that the writer gives the root is
        // not tested.
        if (local_name_of(*e) != shortcut_key_element) continue;
        int keycode = 0, cmd = 0, shift = 0, alt = 0;
        if (!shortcut_keys_parse_int(attribute_of(*e, "keycode"), keycode) ||
            !shortcut_keys_parse_int(attribute_of(*e, "cmd"), cmd) ||
            !shortcut_keys_parse_int(attribute_of(*e, "shift"), shift) ||
            !shortcut_keys_parse_int(attribute_of(*e, "alt"), alt))
            continue;
        shortcut_key key;
        key.keycode = keycode;
        // Any non-zero number counts as pressed: cmd 1, shift 1, alt 0 gives 2 | 4 = 6. Meta is
        // never set from a file.
        key.modifiers = (cmd != 0 ? shortcut_ctrl : 0) | (shift != 0 ? shortcut_shift : 0) | (alt != 0 ? shortcut_alt : 0);
        key.command = text_of(*e);
        // The result is ignored on purpose of the first-wins rule: of two clashing elements the
        // earlier in the document stays.
        set.add(key);
    }
    return set;
}

} // namespace

bool shortcut_key_set::add(const shortcut_key& key)
{
    const std::pair<int, int> k(key.keycode, key.modifiers);
    // Both maps are checked before either is touched, so a refusal cannot leave them out of step.
    // With key 65 and modifiers 2 on "open", a second command for that key is refused, and so is a
    // second key for "open". Giving a command another key therefore needs a set rebuilt after
    // `clear`.
    if (by_key_.count(k) || by_command_.count(key.command)) return false;
    by_key_.emplace(k, key.command);
    by_command_.emplace(key.command, key);
    return true;
}

void shortcut_key_set::clear()
{
    by_key_.clear();
    by_command_.clear();
}

const std::string* shortcut_key_set::find(int keycode, int modifiers) const
{
    // The modifiers must match exactly: a key bound with Ctrl (2) is not found with Ctrl and Shift
    // (6). The pointer leads into the map and is valid until the set is cleared, assigned or
    // destroyed.
    const auto it = by_key_.find(std::make_pair(keycode, modifiers));
    return it == by_key_.end() ? nullptr : &it->second;
}

const shortcut_key* shortcut_key_set::find_command(const std::string& command) const
{
    const auto it = by_command_.find(command);
    return it == by_command_.end() ? nullptr : &it->second;
}

std::vector<shortcut_key> shortcut_key_set::keys() const
{
    std::vector<shortcut_key> out;
    out.reserve(by_key_.size());
    for (const auto& entry : by_key_) out.push_back(shortcut_key{entry.first.first, entry.first.second, entry.second});
    return out;
}

shortcut_key_set read_shortcut_keys(const std::string& bytes, const std::string& source_name)
{
    return shortcut_keys_from(xml_document::read_memory(bytes, source_name, nullptr, xml_document::namespaces::off));
}

shortcut_key_set read_shortcut_keys_file(const std::string& path)
{
    // Comes before parsing, so a path that fails this check never reaches the XML reader.
    require_regular_file(path, max_settings_file_size, "the shortcut file");
    return shortcut_keys_from(xml_document::read_file(path, nullptr, xml_document::namespaces::off));
}

std::string write_shortcut_keys(const shortcut_key_set& keys)
{
    xml_document doc(shortcut_keys_namespace, shortcut_keys_root);
    for (const shortcut_key& k : keys.keys()) {
        xercesc::DOMElement& e = append_element(doc.root(), shortcut_key_element);
        set_attribute(e, "cmd", (k.modifiers & shortcut_ctrl) ? "1" : "0");
        set_attribute(e, "shift", (k.modifiers & shortcut_shift) ? "1" : "0");
        set_attribute(e, "alt", (k.modifiers & shortcut_alt) ? "1" : "0");
        set_attribute(e, "keycode", std::to_string(k.keycode));
        set_text(e, k.command);
    }
    return doc.to_bytes();
}

void write_shortcut_keys_file(const shortcut_key_set& keys, const std::string& path)
{
    // The whole text is built before the writer is called, so a command name that XML refuses
    // throws while the old file is still untouched.
    atomic_file_writer::write_file(path, write_shortcut_keys(keys));
}

} // namespace pelarn
