// A read position in the whole text of an exchange file, held in memory, with the
// formatted reads the OBJ and MQO readers are made of: white space, words, quoted
// texts and numbers, each independent of the locale.
//
// Every read either succeeds and moves past what it read, or fails and leaves the
// cursor where it stood, so a reader can try one form after another. Nothing is read
// past the end of the text, and no read has a length limit: a text longer than the
// fixed buffers other programs use is read whole.
//
// Floats that parse as infinite or not-a-number ("inf", "nan", "1e99") count as no
// number to number(): such a position would poison every computation of the mesh it
// lands in. The exchange readers take the numbers of their files by one rule,
// number_field_here, which reads such a number as 0 for the reader to say so.
#pragma once
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>
#include <system_error>
#include <type_traits>

namespace pelarn {

class text_cursor {
public:
    explicit text_cursor(std::string_view text) : p_(text.data()), begin_(text.data()), end_(text.data() + text.size()) {}

    bool at_end() const { return p_ == end_; }
    // The next byte; 0 at the end.
    char peek() const { return p_ == end_ ? '\0' : *p_; }
    std::size_t offset() const { return static_cast<std::size_t>(p_ - begin_); }
    std::size_t remaining() const { return static_cast<std::size_t>(end_ - p_); }
    const char* position() const { return p_; }

    static bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
    static bool is_line_end(char c) { return c == '\r' || c == '\n'; }

    // Blanks, tabs, CR and LF.
    void skip_blanks()
    {
        while (p_ != end_ && is_blank(*p_)) ++p_;
    }
    // Blanks and tabs only: the reading stays on its line.
    void skip_spaces()
    {
        while (p_ != end_ && (*p_ == ' ' || *p_ == '\t')) ++p_;
    }
    // Up to and past the next line end (CR, LF or CR LF).
    void skip_line()
    {
        while (p_ != end_ && !is_line_end(*p_)) ++p_;
        skip_line_end();
    }
    void skip_line_end()
    {
        if (p_ != end_ && *p_ == '\r') ++p_;
        if (p_ != end_ && *p_ == '\n') ++p_;
    }
    // The text up to, not including, the next CR or LF; the cursor stays before it.
    std::string_view rest_of_line()
    {
        const char* start = p_;
        while (p_ != end_ && !is_line_end(*p_)) ++p_;
        return std::string_view(start, static_cast<std::size_t>(p_ - start));
    }
    // After blanks, the run of bytes up to the next blank; empty at the end.
    std::string_view word()
    {
        skip_blanks();
        const char* start = p_;
        while (p_ != end_ && !is_blank(*p_)) ++p_;
        return std::string_view(start, static_cast<std::size_t>(p_ - start));
    }
    // Moves past `literal` when the text continues with it.
    bool consume(std::string_view literal)
    {
        // The first byte alone turns away nearly every try, without a call to compare.
        if (remaining() < literal.size() || (!literal.empty() && *p_ != literal.front()) ||
            std::string_view(p_, literal.size()) != literal)
            return false;
        p_ += literal.size();
        return true;
    }
    // Blanks, then `literal`; on failure the cursor stays after the blanks.
    bool consume_after_blanks(std::string_view literal)
    {
        skip_blanks();
        return consume(literal);
    }
    // A double quote, text without a double quote, and a double quote, at the cursor.
    bool quoted(std::string& out)
    {
        if (p_ == end_ || *p_ != '"') return false;
        const char* start = p_ + 1;
        const char* q = start;
        while (q != end_ && *q != '"') ++q;
        if (q == end_) return false;
        out.assign(start, q);
        p_ = q + 1;
        return true;
    }
    // Blanks, then a decimal integer with an optional sign (one sign at most).
    template <class Int>
    bool integer(Int& value)
    {
        skip_blanks();
        return integer_here(value);
    }
    // A decimal integer with an optional sign right at the cursor.
    template <class Int>
    bool integer_here(Int& value)
    {
        const char* start = past_plus(p_);
        if (short_integer_here(start, value)) return true;
        Int parsed{};
        const auto result = std::from_chars(start, end_, parsed);
        if (result.ec != std::errc()) return false;
        value = parsed;
        p_ = result.ptr;
        return true;
    }
    // Whether the cursor is at a decimal integer too large for any integer type
    // (the digits are there, the value is not); the cursor stays.
    bool integer_too_large_here() const
    {
        const char* start = past_plus(p_);
        const char* digits = start != end_ && *start == '-' ? start + 1 : start;
        if (digits == end_ || *digits < '0' || *digits > '9') return false;
        long long parsed = 0;
        return std::from_chars(start, end_, parsed).ec == std::errc::result_out_of_range;
    }
    // Blanks, then a finite decimal number.
    bool number(float& value)
    {
        skip_blanks();
        return number_here(value);
    }
    bool number_here(float& value)
    {
        const char* start = past_plus(p_);
        if (short_decimal_here(start, value)) return true;
        float parsed = 0.0f;
        const auto result = std::from_chars(start, end_, parsed);
        if (result.ec != std::errc() || !std::isfinite(parsed)) return false;
        value = parsed;
        p_ = result.ptr;
        return true;
    }
    // What lies at the cursor where number_here finds no number.
    enum class beyond_float { none, tiny, not_finite };
    // Whether the cursor is at a number that a float cannot hold as it is, and which
    // way. One too small for a float ("1e-50") reads as 0 with its sign, the float
    // nearest to it (tiny); one that is not finite as a float ("nan", "inf", "1e39")
    // leaves `value` as it was (not_finite). Either way the cursor moves past it. At
    // anything else (no number, or one number_here reads) the cursor stays (none).
    beyond_float number_beyond_float_here(float& value)
    {
        const char* start = past_plus(p_);
        float parsed = 0.0f;
        const auto result = std::from_chars(start, end_, parsed);
        if (result.ec == std::errc::invalid_argument || (result.ec == std::errc() && std::isfinite(parsed)))
            return beyond_float::none;
        p_ = result.ptr;
        if (result.ec == std::errc() || !below_float_range(start, result.ptr)) return beyond_float::not_finite;
        value = *start == '-' ? -0.0f : 0.0f;
        return beyond_float::tiny;
    }
    // What a number field held (see number_field_here).
    enum class field { number, not_finite, cut_short, none };
    // The rule by which every exchange reader takes a number from its file. The field
    // is the run of bytes at the cursor up to the next blank, tab, line end, the end
    // of the text or a byte of `ends` (the ")" that closes a group).
    // - A finite decimal number that fills the field is its value: number. One too
    //   small for a float ("1e-50") is 0 with its sign, the float nearest to it.
    // - A number that is not finite as a float ("nan", "-inf", "1e39") reads as 0:
    //   not_finite.
    // - A number that other bytes follow within the field ("1.5e", "1e5x", "0x1p3")
    //   reads as 0: cut_short.
    // In these three cases the cursor moves past the field; a reader that reads 0
    // says so, as a file that seems read whole must not hide a corner at the origin.
    // A field that does not start as a number ("}", "abc", nothing) leaves the value
    // and the cursor as they were: none, for the reader's structure to decide.
    field number_field_here(float& value, std::string_view ends = {})
    {
        if (number_here(value)) {
            if (at_field_end(ends)) return field::number;
            skip_field(ends);
            value = 0.0f;
            return field::cut_short;
        }
        float zero = 0.0f;
        const beyond_float beyond = number_beyond_float_here(zero);
        if (beyond == beyond_float::none) return field::none;
        if (!at_field_end(ends)) {
            skip_field(ends);
            value = 0.0f;
            return field::cut_short;
        }
        value = zero;
        return beyond == beyond_float::tiny ? field::number : field::not_finite;
    }
    // The number rule for a slot that holds a whole number. The field is taken as
    // number_field_here takes it.
    // - A decimal integer with one sign at most that fills the field is its value:
    //   number.
    // - One that other bytes follow within the field ("1.5", "2x", "1e3") is
    //   cut_short; one too large for any integer type is not_finite. In both the
    //   cursor moves past the field and the value is left as it was: a whole number
    //   read as 0 would change what the slot says (a depth, a material), so the
    //   reader keeps what it had and says so.
    // - A field that does not start as a number ("+-1", "x", "}", nothing) leaves the
    //   value and the cursor as they were: none, for the reader's structure to decide.
    field integer_field_here(long long& value, std::string_view ends = {})
    {
        long long parsed = 0;
        if (integer_here(parsed)) {
            if (at_field_end(ends)) {
                value = parsed;
                return field::number;
            }
            skip_field(ends);
            return field::cut_short;
        }
        if (!integer_too_large_here()) return field::none;
        skip_field(ends);
        return field::not_finite;
    }
    // The field at the cursor, as the two rules above take it; the cursor stays.
    std::string_view field_text(std::string_view ends = {}) const
    {
        text_cursor ahead = *this;
        ahead.skip_field(ends);
        return std::string_view(p_, static_cast<std::size_t>(ahead.p_ - p_));
    }
    // Moves the cursor on by `count` bytes, at most to the end.
    void advance(std::size_t count) { p_ += count < remaining() ? count : remaining(); }

private:
    // Where the digits of a number at `first` start for from_chars, which takes a
    // minus sign but no plus: past a plus sign that no other sign follows. A number
    // holds one sign at most, as the native reader's scanner takes it, so "+-1" and
    // "++1" stay before their plus and read as no number, as "-+1" does; skipping
    // the plus alone would read "+-1" as -1.
    const char* past_plus(const char* first) const
    {
        if (first == end_ || *first != '+') return first;
        const char* next = first + 1;
        return next != end_ && (*next == '-' || *next == '+') ? first : next;
    }

    bool at_field_end(std::string_view ends) const
    {
        return p_ == end_ || is_blank(*p_) || (!ends.empty() && ends.find(*p_) != std::string_view::npos);
    }
    void skip_field(std::string_view ends)
    {
        while (!at_field_end(ends)) ++p_;
    }

    // Whether a decimal number that from_chars finds beyond a float's range lies below
    // it rather than above: its first significant digit, with the exponent, stands
    // below the units (a zero with any exponent counts as below).
    static bool below_float_range(const char* first, const char* last)
    {
        const auto digit = [](char c) { return static_cast<unsigned>(c - '0') < 10u; };
        if (first != last && *first == '-') ++first;
        long long integer_digits = 0;
        long long zeros_after_point = 0;
        bool significant = false;
        for (; first != last && digit(*first); ++first) {
            significant = significant || *first != '0';
            if (significant) ++integer_digits;
        }
        if (first != last && *first == '.') {
            for (++first; first != last && digit(*first); ++first) {
                if (!significant && *first == '0') ++zeros_after_point;
                significant = significant || *first != '0';
            }
        }
        if (!significant) return true;
        // The exponent, held within bounds no text of a file reaches in its digits.
        constexpr long long exponent_bound = 1000000000;
        long long exponent = 0;
        bool negative = false;
        if (first != last && (*first == 'e' || *first == 'E')) {
            ++first;
            if (first != last && (*first == '+' || *first == '-')) negative = *first++ == '-';
            for (; first != last && digit(*first); ++first)
                exponent = std::min(exponent_bound, exponent * 10 + (*first - '0'));
        }
        const long long position = integer_digits > 0 ? integer_digits - 1 : -(zeros_after_point + 1);
        return position + (negative ? -exponent : exponent) < 0;
    }

    // The form every reference of a face line takes: [-]digits, with fewer digits
    // than can overflow `Int`, summed the short way. Any other form (more digits, a
    // minus sign before an unsigned type, no digit) is left to from_chars (false, the
    // cursor unmoved), whose result this one always equals.
    template <class Int>
    bool short_integer_here(const char* start, Int& value)
    {
        constexpr int most_digits = std::numeric_limits<Int>::digits10;
        const char* q = start;
        const bool negative = q != end_ && *q == '-';
        if (negative) {
            if (std::is_unsigned_v<Int>) return false;
            ++q;
        }
        const char* digits = q;
        std::uint64_t sum = 0;
        while (q != end_ && static_cast<unsigned>(*q - '0') < 10u) {
            if (q - digits == most_digits) return false;
            sum = sum * 10 + static_cast<unsigned>(*q - '0');
            ++q;
        }
        if (q == digits) return false;
        const auto magnitude = static_cast<Int>(sum);
        value = negative ? static_cast<Int>(-magnitude) : magnitude;
        p_ = q;
        return true;
    }

    // The form nearly every number of a large file takes, [-]digits[.digits] with
    // at most 15 digits, read the short way: the digits as an integer and a power of
    // ten are both exact in a double, so their quotient is the double nearest the
    // number, and rounding that to a float gives the float nearest the number unless
    // the double lies exactly halfway between two floats. That case, and every
    // other form, is left to from_chars (false, the cursor unmoved), whose result
    // this one always equals.
    bool short_decimal_here(const char* start, float& value)
    {
        constexpr int most_digits = 15;
        static constexpr double powers_of_ten[most_digits + 1] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                                                  1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
        const char* q = start;
        const bool negative = q != end_ && *q == '-';
        if (negative) ++q;
        const char* whole = q;
        std::uint64_t digits = 0;
        while (q != end_ && static_cast<unsigned>(*q - '0') < 10u && q - whole <= most_digits) {
            digits = digits * 10 + static_cast<unsigned>(*q - '0');
            ++q;
        }
        int count = static_cast<int>(q - whole);
        if (count == 0) return false;
        int fraction = 0;
        if (q != end_ && *q == '.') {
            const char* first = ++q;
            while (q != end_ && static_cast<unsigned>(*q - '0') < 10u && count + (q - first) <= most_digits) {
                digits = digits * 10 + static_cast<unsigned>(*q - '0');
                ++q;
            }
            fraction = static_cast<int>(q - first);
            count += fraction;
            if (fraction == 0) return false;
        }
        if (count > most_digits) return false;
        if (q != end_ && ((static_cast<unsigned>(*q - '0') < 10u) || *q == '.' || *q == 'e' || *q == 'E')) return false;
        const double exact = static_cast<double>(digits) / powers_of_ten[fraction];
        std::uint64_t bits = 0;
        std::memcpy(&bits, &exact, sizeof bits);
        // The 29 bits of a double's significand below a float's: a halfway point
        // shows them as a one and 28 zeros.
        constexpr std::uint64_t below_float = (std::uint64_t{1} << 29) - 1;
        if (digits != 0 && (bits & below_float) == (std::uint64_t{1} << 28)) return false;
        const auto rounded = static_cast<float>(exact);
        value = negative ? -rounded : rounded;
        p_ = q;
        return true;
    }

    const char* p_;
    const char* begin_;
    const char* end_;
};

} // namespace pelarn
