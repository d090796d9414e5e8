#include "core/pelarn_config.h"

#include "util/byte_text.h"
#include "util/error.h"
#include "util/input_file.h"
#include "util/warnings.h"
#include "util/xml_document.h"
#include "util/xml_string.h"

#include <iomanip>
#include <locale>
#include <optional>
#include <sstream>
#include <stdexcept>

#include <cerrno>
#include <cmath>
#include <type_traits>

#include <sys/stat.h>

#include <xercesc/dom/DOMElement.hpp>
#include <xercesc/util/OutOfMemoryException.hpp>

namespace pelarn {
namespace {

// Identifies the file type; nothing reads it back.
constexpr const char* config_namespace = "urn:pelarn:config";
constexpr const char* config_file_name = "/config.xml";
constexpr const char* root_name = "pelarn-config";
constexpr const char* key_attribute = "name";
// The root and its entries, which hold text alone, and a few levels of elements the
// reader skips below them; a file nested deeper is no settings file of the program's
// and is refused before its depth costs any time.
constexpr std::size_t settings_depth = 8;
// Significant digits of the text forms: a float round-trips exactly, a colour
// stays short and readable.
constexpr int float_digits = 9;
constexpr int color_digits = 6;

struct user_directory_state {
    std::string directory;
    bool store_built = false;
};

user_directory_state& user_directory()
{
    static user_directory_state state;
    return state;
}

std::ostringstream text_stream()
{
    std::ostringstream out;
    out.imbue(std::locale::classic());
    return out;
}

std::string format_int(int value)
{
    return std::to_string(value);
}

std::string format_float(float value)
{
    std::ostringstream out = text_stream();
    out << std::setprecision(float_digits) << value;
    return out.str();
}

std::string format_color(const color_t<float>& value)
{
    std::ostringstream out = text_stream();
    out << std::setprecision(color_digits) << value.r << ' ' << value.g << ' ' << value.b;
    return out.str();
}

// Numbers fill the whole text: no white space around them, nothing after them.
template <class T>
T parse_number(const std::string& text)
{
    std::istringstream in(text);
    in.imbue(std::locale::classic());
    T value{};
    in >> std::noskipws >> value;
    if (in.fail() || !in.eof()) PELARN_THROW(std::invalid_argument, "bad number \"" + text_excerpt(text) + "\"");
    return value;
}

// White space may lead and separate; nothing, not even a blank, may follow.
color_t<float> parse_color(const std::string& text)
{
    std::istringstream in(text);
    in.imbue(std::locale::classic());
    color_t<float> value;
    in >> value.r >> value.g >> value.b;
    if (in.fail() || !in.eof()) PELARN_THROW(std::invalid_argument, "bad colour \"" + text_excerpt(text) + "\"");
    return value;
}

// The file of the program's store; from here on the user directory is fixed.
std::string store_file_path()
{
    user_directory_state& state = user_directory();
    state.store_built = true;
    return state.directory.empty() ? std::string() : state.directory + config_file_name;
}

// The one rule of a setting's name: why the file cannot carry it, or null when it
// can. A key is an attribute, which has no form for bytes that are not UTF-8:
// written, such a byte would become U+FFFD and the entry would come back under
// another key.
const char* key_refusal(const std::string& key)
{
    if (!pelarn_config::can_hold(key))
        return "a setting's name cannot hold a control character other than tab, line feed and carriage return, nor "
               "U+FFFE or U+FFFF";
    if (!is_utf8(key)) return "a setting's name must be UTF-8 text";
    return nullptr;
}

const std::string& storable_key(const std::string& key)
{
    if (const char* refusal = key_refusal(key)) PELARN_THROW(std::invalid_argument, refusal);
    return key;
}

const std::string& storable_text(const std::string& text)
{
    if (!pelarn_config::can_hold(text))
        PELARN_THROW(std::invalid_argument, "a setting's text cannot hold a control character other than tab, line "
                                            "feed and carriage return, nor U+FFFE or U+FFFF");
    return text;
}

template <class T>
T get_or_store(std::map<std::string, T>& table, const std::string& key, const T& default_value)
{
    return table.emplace(storable_key(key), default_value).first->second;
}

template <class T, class Format>
void append_entries(xercesc::DOMElement& root, const char* element_name,
                    const std::map<std::string, T>& table, Format format)
{
    for (const auto& [key, value] : table) {
        const std::string text = format(value);
        // The getters and setters let in no entry the file cannot carry (they refuse
        // it by this same rule); should one be there all the same, it alone stays
        // out rather than making the whole file unwritable.
        if (key_refusal(key) || !pelarn_config::can_hold(text)) continue;
        xercesc::DOMElement& entry = append_element(root, element_name);
        set_attribute(entry, key_attribute, key);
        // A text that is not UTF-8 (a recent document in a Latin-1 folder) keeps its
        // bytes in the form the native document uses; any other is written as it is.
        if (!byte_text::needs_form(text)) {
            set_text(entry, text);
            continue;
        }
        set_attribute(entry, byte_text::form_attribute, byte_text::bytes_form);
        set_text(entry, byte_text::escape(text));
    }
}

} // namespace

bool pelarn_config::can_hold(const std::string& text)
{
    return is_xml_text(text);
}

pelarn_config& pelarn_config::instance()
{
    static pelarn_config store(store_file_path());
    return store;
}

void pelarn_config::set_user_directory(const std::string& directory)
{
    user_directory_state& state = user_directory();
    if (state.store_built) PELARN_THROW(std::logic_error, "configuration already loaded");
    state.directory = directory;
}

pelarn_config::pelarn_config(const std::string& file_path)
    : file_path_(file_path)
{
    load();
}

pelarn_config::~pelarn_config() = default;

std::string pelarn_config::get_string(const std::string& key, const std::string& default_value)
{
    return get_or_store(strings_, key, storable_text(default_value));
}

int pelarn_config::get_int(const std::string& key, int default_value)
{
    return get_or_store(ints_, key, default_value);
}

float pelarn_config::get_float(const std::string& key, float default_value)
{
    return get_or_store(floats_, key, default_value);
}

color_t<float> pelarn_config::get_color(const std::string& key, const color_t<float>& default_value)
{
    return get_or_store(colors_, key, default_value);
}

namespace {

void config_warn(const std::string& file, const std::string& key, const std::string& text)
{
    warn("settings file \"" + path_excerpt(file) + "\", \"" + text_excerpt(key) + "\": " + text);
}

template <class T>
std::string config_value_text(T value)
{
    if constexpr (std::is_same_v<T, float>)
        return format_float(value);
    else
        return std::to_string(value);
}

template <class T>
T config_ruled_value(std::map<std::string, T>& table, const std::string& file, const std::string& key,
                     T default_value, T min_value, T max_value)
{
    T& value = table.emplace(storable_key(key), default_value).first->second;
    T corrected = value;
    if constexpr (std::is_floating_point_v<T>) {
        if (!std::isfinite(value)) corrected = default_value;
    }
    if (corrected < min_value) corrected = min_value;
    if (corrected > max_value) corrected = max_value;
    if (corrected != value) {
        config_warn(file, key, config_value_text(value) + " is outside " + config_value_text(min_value) + " to " +
                                    config_value_text(max_value) + "; " + config_value_text(corrected) + " is used");
        value = corrected;
    }
    return value;
}

} // namespace

int pelarn_config::get_int(const std::string& key, int default_value, int min_value, int max_value)
{
    return config_ruled_value(ints_, file_path_, key, default_value, min_value, max_value);
}

float pelarn_config::get_float(const std::string& key, float default_value, float min_value, float max_value)
{
    return config_ruled_value(floats_, file_path_, key, default_value, min_value, max_value);
}

void pelarn_config::set_string(const std::string& key, const std::string& value)
{
    strings_[storable_key(key)] = storable_text(value);
}
void pelarn_config::set_int(const std::string& key, int value) { ints_[storable_key(key)] = value; }
void pelarn_config::set_float(const std::string& key, float value) { floats_[storable_key(key)] = value; }
void pelarn_config::set_color(const std::string& key, const color_t<float>& value) { colors_[storable_key(key)] = value; }

bool pelarn_config::has_string(const std::string& key) const { return strings_.count(key) > 0; }
bool pelarn_config::has_int(const std::string& key) const { return ints_.count(key) > 0; }
bool pelarn_config::has_float(const std::string& key) const { return floats_.count(key) > 0; }
bool pelarn_config::has_color(const std::string& key) const { return colors_.count(key) > 0; }

void pelarn_config::clear()
{
    strings_.clear();
    ints_.clear();
    floats_.clear();
    colors_.clear();
}

void pelarn_config::load()
{
    if (file_path_.empty()) return;
    struct stat info {};
    // No file yet: the defaults, without a word.
    if (::lstat(file_path_.c_str(), &info) != 0 && errno == ENOENT) return;
    std::string failure;
    try {
        require_regular_file(file_path_, max_settings_file_size, "the settings file");
        const xml_document document =
            xml_document::read_file(file_path_, nullptr, xml_document::namespaces::on, settings_depth);
        // Document order, so the later of two entries for one key wins.
        for (xercesc::DOMElement* entry : child_elements(document.root())) {
            const std::string kind = local_name_of(*entry);
            if (kind != "string" && kind != "int" && kind != "float" && kind != "color") continue;
            const std::string key = attribute_of(*entry, key_attribute);
            // A name the file cannot carry (a control character, which an XML 1.1
            // file can spell) is refused as the setters refuse it: taken, the entry
            // would be dropped without a word at the next save.
            if (const char* refusal = key_refusal(key)) {
                config_warn(file_path_, key, std::string(refusal) + "; the entry is left out");
                continue;
            }
            const std::string written = text_of(*entry);
            std::optional<std::string> form;
            if (entry->hasAttribute(xml_string(byte_text::form_attribute).c_str()))
                form = attribute_of(*entry, byte_text::form_attribute);
            std::string text;
            const byte_text::read_result read = byte_text::read(form, written, text);
            if (read == byte_text::read_result::other_form) {
                config_warn(file_path_, key,
                            "\"" + text_excerpt(written) + "\" has the form \"" + text_excerpt(*form) +
                                "\", which this program does not write; the default is used");
                continue;
            }
            if (read == byte_text::read_result::bad_escape) {
                config_warn(file_path_, key,
                            "\"" + text_excerpt(written) + "\" is not in the form \"" + byte_text::bytes_form +
                                "\"; the default is used");
                continue;
            }
            // Escapes can spell what the file cannot carry (U+FFFE): taken, the entry
            // would be dropped without a word at the next save.
            if (!can_hold(text)) {
                config_warn(file_path_, key,
                            "\"" + text_excerpt(written) + "\" spells a control character, U+FFFE or U+FFFF, which the "
                                "settings file cannot carry; the entry is left out");
                continue;
            }
            try {
                if (kind == "string") strings_[key] = text;
                else if (kind == "int") ints_[key] = parse_number<int>(text);
                else if (kind == "float") floats_[key] = parse_number<float>(text);
                else if (kind == "color") colors_[key] = parse_color(text);
            } catch (const std::invalid_argument&) {
                // A value that does not convert loses only its own entry; the
                // getter's default stands in for it.
                config_warn(file_path_, key,
                            "\"" + text_excerpt(text) + "\" is not " +
                                (kind == "color" ? "a colour" : "a number in range") +
                                "; the default is used");
            }
        }
    } catch (const std::exception& e) {
        failure = message_of_error_text(e.what());
    } catch (const xercesc::OutOfMemoryException&) {
        failure = "cannot read the settings file \"" + path_excerpt(file_path_) + "\": not enough memory";
    } catch (...) {
        // The XML library's own exceptions are no standard ones; whatever it
        // throws, the program starts with its defaults.
        failure = "cannot read the settings file \"" + path_excerpt(file_path_) + "\"";
    }
    if (!failure.empty()) warn(failure + "; the settings are the defaults");
}

void pelarn_config::save() const
{
    if (file_path_.empty()) PELARN_THROW(std::runtime_error, "no configuration file to save to");
    xml_document document(config_namespace, root_name);
    xercesc::DOMElement& root = document.root();
    append_entries(root, "string", strings_, [](const std::string& v) { return v; });
    append_entries(root, "int", ints_, format_int);
    append_entries(root, "float", floats_, format_float);
    append_entries(root, "color", colors_, format_color);
    document.write_file(file_path_);
}

} // namespace pelarn
