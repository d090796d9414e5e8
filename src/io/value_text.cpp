#include "io/value_text.h"

#include <cctype>
#include <charconv>
#include <locale>
#include <sstream>

namespace pelarn {

namespace {

// Digits kept by a lone float, and by each number of a composite value.
constexpr int float_precision = 9;
constexpr int component_precision = 6;

// Numbers are written with a point, whatever the program's locale.
class number_writer {
public:
    explicit number_writer(int precision)
    {
        out_.imbue(std::locale::classic());
        out_.precision(precision);
    }
    number_writer& number(float v)
    {
        out_ << v;
        return *this;
    }
    number_writer& blank()
    {
        out_ << ' ';
        return *this;
    }
    std::string text() const { return out_.str(); }

private:
    std::ostringstream out_;
};

// Reads numbers one after another, skipping white space before each, independent of
// the locale. Writers print non-finite floats as "inf", "-inf" and "nan"; those read
// back too.
class number_scanner {
public:
    explicit number_scanner(const std::string& text) : p_(text.data()), end_(text.data() + text.size()) {}

    template <class T>
    bool next(T& value)
    {
        while (p_ != end_ && std::isspace(static_cast<unsigned char>(*p_))) ++p_;
        const char* start = p_;
        // The stream forms accept a leading plus sign, which from_chars does not.
        if (start != end_ && *start == '+' && start + 1 != end_ && *(start + 1) != '-') ++start;
        T parsed{};
        const auto result = std::from_chars(start, end_, parsed);
        if (result.ec != std::errc()) return false;
        value = parsed;
        p_ = result.ptr;
        return true;
    }

private:
    const char* p_;
    const char* end_;
};

template <class It>
bool scan_floats(const std::string& text, It first, It last)
{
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
    return w.text();
}

bool value_text<matrix>::parse(const std::string& text, matrix& v)
{
    float* parts[16];
    for (int col = 0; col < 4; ++col)
        for (int row = 0; row < 4; ++row) parts[4 * col + row] = &v(row, col);
    return scan_floats(text, std::begin(parts), std::end(parts));
}

std::string value_text<trs_transform>::format(const trs_transform& v)
{
    number_writer w(component_precision);
    w.number(v.translation.x).blank().number(v.translation.y).blank().number(v.translation.z).blank();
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
