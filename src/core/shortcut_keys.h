// A table of shortcut keys (key code and modifiers to a command name) and its file,
// as plain data: the shortcut managers of the windows hold one table each and store
// it through these functions, so the reader is tested and fuzzed without a display.
//
// The table keeps at most one key per command and at most one command per key; the
// first binding wins and a clash is dropped silently, so a file edited by hand can
// never leave two commands on one key.
//
// The file: root "pelarn-shortcut-keys", one "shortcut-key" element per binding in
// ascending (key code, modifiers) order with the attributes "cmd" (Ctrl), "shift",
// "alt" ("1" or "0") and "keycode" (decimal), and the command name as text. Reading is
// strict per element and lenient per file: an element whose attributes are not whole
// decimal integers is dropped and the rest is used; a file that is no well-formed XML
// is refused with std::runtime_error, and the owner then keeps its built-in keys.
#pragma once
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace pelarn {

// Modifier bits of shortcut keys (not those of mouse presses).
enum shortcut_modifier : int { shortcut_alt = 1, shortcut_ctrl = 2, shortcut_shift = 4, shortcut_meta = 8 };

struct shortcut_key {
    int keycode = 0;
    int modifiers = 0;
    std::string command;

    bool operator==(const shortcut_key& o) const
    {
        return keycode == o.keycode && modifiers == o.modifiers && command == o.command;
    }
};

class shortcut_key_set {
public:
    // False, and nothing changes, when the command has a key or the key a command.
    bool add(const shortcut_key& key);
    void clear();
    bool empty() const { return by_key_.empty(); }
    int size() const { return static_cast<int>(by_key_.size()); }
    // The command bound to the key with exactly these modifiers; null when none.
    const std::string* find(int keycode, int modifiers) const;
    // The key of a command; null when it has none.
    const shortcut_key* find_command(const std::string& command) const;
    // Every binding in ascending (key code, modifiers) order.
    std::vector<shortcut_key> keys() const;

    bool operator==(const shortcut_key_set& o) const { return by_key_ == o.by_key_; }

private:
    std::map<std::pair<int, int>, std::string> by_key_;
    std::map<std::string, shortcut_key> by_command_;
};

// The table in a file's bytes; `source_name` names the file in error texts.
shortcut_key_set read_shortcut_keys(const std::string& bytes, const std::string& source_name);
shortcut_key_set read_shortcut_keys_file(const std::string& path);
// Pretty-printed UTF-8; the Meta bit is not stored. std::runtime_error for a command
// name XML cannot carry.
std::string write_shortcut_keys(const shortcut_key_set& keys);
// Replaces the file atomically; std::runtime_error on failure, the old file stays.
void write_shortcut_keys_file(const shortcut_key_set& keys, const std::string& path);

} // namespace pelarn
