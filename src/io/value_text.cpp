/*
 * Turns values into blank-separated number texts and scans them back. Composite types list
 * pointers to their components in the order format writes them, and one shared loop fills them
 * from the text. The two orders must stay matched, since the text carries no component names and a
 * swap would load values into the wrong places without an error.
 */
#include "io/value_text.h"

#include "io/number_scanner.h"
#include "io/number_writer.h"

namespace pelarn {

namespace {

// Digits kept by a lone float, and by each number of a composite value.
constexpr int float_precision = 9;
constexpr int component_precision = 6;

template <class It>
bool scan_floats(const std::string& text, It first, It last)
{
    // One scanner serves all the targets, so each number continues where the last ended. The first
    // failure stops the loop, but components filled before it keep their new values: a vector text
    // with two numbers changes x and y and still returns false.
    number_scanner scanner(text);
    for (; first != last; ++first)
        if (!scanner.next(**first)) return false;
    return true;
}

} // namespace

std::string value_text<bool>::format(bool v)
{
    return std::string(1, static_cast<char>('0' + (v ? 1 : 0)));
}

bool value_text<bool>::parse(const std::string& text, bool& v)
{
    int i = 0;
    // An integer such as 2 scans well but is refused here, leaving the caller's value as it was.
    if (!number_scanner(text).next(i) || (i != 0 && i != 1)) return false;
    v = i == 1;
    return true;
}

std::string value_text<int>::format(int v)
{
    return std::to_string(v);
}

bool value_text<int>::parse(const std::string& text, int& v)
{
    return number_scanner(text).next(v);
}

bool value_text<int>::is_out_of_range(const std::string& text)
{
    number_scanner scanner(text);
    int ignored = 0;
    // A successful scan is never out of range, and text that fails for another reason gives false
    // too, so callers can tell a too large number from a malformed one.
    return !scanner.next(ignored) && scanner.out_of_range();
}

std::string value_text<float>::format(float v)
{
    return number_writer(float_precision).number(v).text();
}

bool value_text<float>::parse(const std::string& text, float& v)
{
    return number_scanner(text).next(v);
}

std::string value_text<vector>::format(const vector& v)
{
    return number_writer(component_precision).number(v.x).blank().number(v.y).blank().number(v.z).text();
}

bool value_text<vector>::parse(const std::string& text, vector& v)
{
    float* parts[] = {&v.x, &v.y, &v.z};
    return scan_floats(text, std::begin(parts), std::end(parts));
}

std::string value_text<color_t<float>>::format(const color_t<float>& v)
{
    return number_writer(component_precision).number(v.r).blank().number(v.g).blank().number(v.b).text();
}

bool value_text<color_t<float>>::parse(const std::string& text, color_t<float>& v)
{
    float* parts[] = {&v.r, &v.g, &v.b};
    return scan_floats(text, std::begin(parts), std::end(parts));
}

std::string value_text<matrix>::format(const matrix& v)
{
    number_writer w(component_precision);
    for (int col = 0; col < 4; ++col)
        for (int row = 0; row < 4; ++row) w.number(v(row, col)).blank();
    // The blank after the last number stays in the text, unlike in the other composite forms.
    return w.text();
}

bool value_text<matrix>::parse(const std::string& text, matrix& v)
{
    float* parts[16];
    // The slot follows the column-first order of format: row 2 of column 1 is slot 4 * 1 + 2 = 6,
    // the seventh number.
    for (int col = 0; col < 4; ++col)
        for (int row = 0; row < 4; ++row) parts[4 * col + row] = &v(row, col);
    return scan_floats(text, std::begin(parts), std::end(parts));
}

std::string value_text<trs_transform>::format(const trs_transform& v)
{
    number_writer w(component_precision);
    w.number(v.translation.x).blank().number(v.translation.y).blank().number(v.translation.z).blank();
    // The rotation's w goes before x, y and z, and parse lists its targets the same way.
    w.number(v.rotation.w).blank().number(v.rotation.x()).blank().number(v.rotation.y()).blank();
    w.number(v.rotation.z()).blank();
    return w.number(v.scale.x).blank().number(v.scale.y).blank().number(v.scale.z).text();
}

bool value_text<trs_transform>::parse(const std::string& text, trs_transform& v)
{
    float* parts[] = {&v.translation.x, &v.translation.y, &v.translation.z, &v.rotation.w, &v.rotation.x(),
                      &v.rotation.y(),  &v.rotation.z(),  &v.scale.x,       &v.scale.y,    &v.scale.z};
    return scan_floats(text, std::begin(parts), std::end(parts));
}

} // namespace pelarn
