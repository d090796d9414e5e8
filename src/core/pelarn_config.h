// The one process-wide store of user settings: four typed tables (string, int,
// float, colour) keyed by dotted lower-case names, filled from "config.xml" in the
// per-user directory when first used and written back once at exit.
#pragma once
#include <map>
#include <string>

#include <boost/noncopyable.hpp>

#include "core/color.h"

namespace pelarn {

class pelarn_config : private boost::noncopyable {
public:
    // The store of the program, built on first use from "config.xml" in the user
    // directory. Without a user directory it lives in memory only.
    static pelarn_config& instance();
    // Names the per-user directory; only before the first `instance` call
    // (std::logic_error afterwards).
    static void set_user_directory(const std::string& directory);

    // A store of its own on `file_path`, loaded at once; for tests and tools.
    // An empty path gives a store that lives in memory only.
    explicit pelarn_config(const std::string& file_path);
    virtual ~pelarn_config();

    // Whether the settings file can carry the text as a key or a string value: XML
    // text, with no control character other than tab, line feed and carriage return,
    // and no U+FFFE or U+FFFF. A value's bytes that are not UTF-8 (a file name from
    // a Latin-1 folder) are kept in the native document's form for them
    // (util/byte_text.h); a key must be UTF-8 as well.
    static bool can_hold(const std::string& text);

    // A missing key stores the default and returns it. Every getter and setter
    // refuses, with std::invalid_argument and the store unchanged, a key (and a
    // string value or default) the settings file cannot hold: stored, it would be
    // left out of the file at the next save.
    std::string get_string(const std::string& key, const std::string& default_value);
    int get_int(const std::string& key, int default_value);
    float get_float(const std::string& key, float default_value);
    color_t<float> get_color(const std::string& key, const color_t<float>& default_value);

    // Getters with the rule of their setting: a stored value outside
    // [`min_value`, `max_value`] (a non-finite float too) is replaced, in the table
    // as well, by the nearest allowed value (the default for a non-finite one),
    // with one warning naming the file and the key.
    int get_int(const std::string& key, int default_value, int min_value, int max_value);
    float get_float(const std::string& key, float default_value, float min_value, float max_value);

    void set_string(const std::string& key, const std::string& value);
    void set_int(const std::string& key, int value);
    void set_float(const std::string& key, float value);
    void set_color(const std::string& key, const color_t<float>& value);

    // Store nothing.
    bool has_string(const std::string& key) const;
    bool has_int(const std::string& key) const;
    bool has_float(const std::string& key) const;
    bool has_color(const std::string& key) const;

    // Whole tables, in key order.
    const std::map<std::string, std::string>& all_strings() const { return strings_; }
    const std::map<std::string, int>& all_ints() const { return ints_; }
    const std::map<std::string, float>& all_floats() const { return floats_; }
    const std::map<std::string, color_t<float>>& all_colors() const { return colors_; }

    // Forgets every entry; the file stays as it is. A fresh start for tools and
    // tests that share the program's store.
    void clear();

    // Adds the file's entries to the tables. Never throws, whatever the file holds
    // (the XML library's own exceptions included): a missing file leaves the
    // tables as they were, one that cannot be read (a folder, a pipe, a file far
    // larger than settings ever are, malformed XML) does so with a warning, and an
    // entry whose value does not convert, or whose escapes spell a text the file
    // cannot carry (see can_hold), is skipped alone, with a warning.
    void load();
    // Replaces the file atomically with every entry. std::runtime_error when it
    // cannot; the previous file then stays as it was. The exit handler logs it.
    void save() const;

    const std::string& file_path() const { return file_path_; }

private:
    std::map<std::string, std::string> strings_;
    std::map<std::string, int> ints_;
    std::map<std::string, float> floats_;
    std::map<std::string, color_t<float>> colors_;
    std::string file_path_;
};

} // namespace pelarn
