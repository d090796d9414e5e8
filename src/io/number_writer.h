// Writes numbers into a text with a point as the decimal sign, whatever the program's
// locale, floats with a given number of significant digits.
#pragma once
#include <locale>
#include <sstream>
#include <string>

namespace pelarn {

class number_writer {
public:
    explicit number_writer(int precision)
    {
        out_.imbue(std::locale::classic());
        out_.precision(precision);
    }
    template <class T>
    number_writer& number(T v)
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

} // namespace pelarn
