// Reads numbers one after another from a text, skipping white space before each,
// independent of the locale. Writers print non-finite floats as "inf", "-inf" and
// "nan"; those read back too (the readers' value rules decide about them). A number
// that is missing or does not parse leaves the target as it was and the scanner where
// it stood; `out_of_range` then tells a number too large for the target (an index of
// 4294967296 for an int) from no number at all.
#pragma once
#include <charconv>
#include <limits>
#include <string>
#include <system_error>
#include <type_traits>

namespace pelarn {

class number_scanner {
public:
    // Reads from `text`, which must outlive the scanner.
    explicit number_scanner(const std::string& text) : p_(text.data()), end_(text.data() + text.size()) {}

    template <class T>
    bool next(T& value)
    {
        while (p_ != end_ && is_blank(*p_)) ++p_;
        const char* start = p_;
        // The stream forms accept a leading plus sign, which from_chars does not.
        if (start != end_ && *start == '+' && start + 1 != end_ && *(start + 1) != '-') ++start;
        // A lone digit is its own value: flags, and the zeros and ones of matrices
        // and colours, are most of the numbers of a document, and from_chars takes
        // many times as long for them.
        if (start != end_ && *start >= '0' && *start <= '9' && (start + 1 == end_ || is_blank(start[1]))) {
            value = static_cast<T>(*start - '0');
            out_of_range_ = false;
            p_ = start + 1;
            return true;
        }
        T parsed{};
        const auto result = std::from_chars(start, end_, parsed);
        out_of_range_ = result.ec == std::errc::result_out_of_range;
        if constexpr (std::is_floating_point_v<T>) {
            // A float written beyond the type's range is that large, or that small:
            // 1e39 reads as infinity (which the value rules then refuse), 1e-60 as 0.
            if (out_of_range_) {
                parsed = beyond_range<T>(start, result.ptr);
                out_of_range_ = false;
                value = parsed;
                p_ = result.ptr;
                return true;
            }
        }
        if (result.ec != std::errc()) return false;
        value = parsed;
        p_ = result.ptr;
        return true;
    }

    bool out_of_range() const { return out_of_range_; }

private:
    // The blanks of the C locale, whatever the locale in force.
    static bool is_blank(char c)
    {
        return c == ' ' || c == '\n' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
    }

    // The value of the decimal number [first, last) that lies beyond T's range: an
    // infinity when its exponent is positive (or absent), else a zero; with its sign.
    template <class T>
    static T beyond_range(const char* first, const char* last)
    {
        const bool negative = first != last && *first == '-';
        bool tiny = false;
        for (const char* c = first; c != last; ++c)
            if (*c == 'e' || *c == 'E') tiny = c + 1 != last && *(c + 1) == '-';
        const T magnitude = tiny ? T(0) : std::numeric_limits<T>::infinity();
        return negative ? -magnitude : magnitude;
    }

    bool out_of_range_ = false;
    const char* p_;
    const char* end_;
};

} // namespace pelarn
