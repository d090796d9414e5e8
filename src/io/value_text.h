// The one text form of each value type that documents store: how a value is
// written into a property or list item and read back from it.
#pragma once
#include <string>
#include <type_traits>

#include "core/color.h"
#include "core/matrix.h"
#include "core/trs_transform.h"
#include "core/vector.h"

namespace pelarn {

// Each specialisation gives:
//   format(value)      the text written;
//   start()            the value a read starts from before anything is parsed;
//   parse(text, value) extracts into value (which holds start() or a caller's value)
//                      and tells whether the value was read completely;
//   keeps_empty        whether an empty text is a value (strings) or "no value".
template <class T, class Enable = void>
struct value_text;

template <>
struct value_text<std::string> {
    static constexpr bool keeps_empty = true;
    static std::string format(const std::string& v) { return v; }
    static std::string start() { return std::string(); }
    static bool parse(const std::string& text, std::string& v)
    {
        v = text;
        return true;
    }
};

template <>
struct value_text<bool> {
    static constexpr bool keeps_empty = false;
    static std::string format(bool v);
    static bool start() { return false; }
    // Only the integers 0 and 1 are boolean texts.
    static bool parse(const std::string& text, bool& v);
};

template <>
struct value_text<int> {
    static constexpr bool keeps_empty = false;
    static std::string format(int v);
    static int start() { return 0; }
    static bool parse(const std::string& text, int& v);
    // Whether the text starts with an integer that int cannot hold (4294967296).
    static bool is_out_of_range(const std::string& text);
};

template <>
struct value_text<float> {
    static constexpr bool keeps_empty = false;
    static std::string format(float v);
    static float start() { return 0.0f; }
    static bool parse(const std::string& text, float& v);
};

template <>
struct value_text<vector> {
    static constexpr bool keeps_empty = false;
    static std::string format(const vector& v);
    static vector start() { return vector(); }
    // Components that do not parse keep what they held.
    static bool parse(const std::string& text, vector& v);
};

template <>
struct value_text<color_t<float>> {
    static constexpr bool keeps_empty = false;
    static std::string format(const color_t<float>& v);
    static color_t<float> start() { return color_t<float>(); }
    static bool parse(const std::string& text, color_t<float>& v);
};

// Sixteen numbers column by column, each followed by one blank.
template <>
struct value_text<matrix> {
    static constexpr bool keeps_empty = false;
    static std::string format(const matrix& v);
    static matrix start() { return matrix(); }
    static bool parse(const std::string& text, matrix& v);
};

// Ten numbers: translation x y z, rotation w x y z, scale x y z.
template <>
struct value_text<trs_transform> {
    static constexpr bool keeps_empty = false;
    static std::string format(const trs_transform& v);
    static trs_transform start() { return trs_transform(); }
    static bool parse(const std::string& text, trs_transform& v);
};

// Enumerations are stored as their integer value.
template <class T>
struct value_text<T, std::enable_if_t<std::is_enum_v<T>>> {
    static constexpr bool keeps_empty = false;
    static std::string format(T v) { return value_text<int>::format(static_cast<int>(v)); }
    static T start() { return static_cast<T>(0); }
    static bool parse(const std::string& text, T& v)
    {
        int i = 0;
        if (!value_text<int>::parse(text, i)) return false;
        v = static_cast<T>(i);
        return true;
    }
};

} // namespace pelarn
