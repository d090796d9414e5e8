// UTF-8 text to and from Xerces' UTF-16 strings: the one place where XMLCh text is
// converted. Works before and after the XML library is initialised.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>

#include <xercesc/util/XercesDefs.hpp>

namespace pelarn {

// An XMLCh copy of a UTF-8 string, for passing to Xerces calls:
// `element.getAttribute(xml_string("name").c_str())`. Invalid UTF-8 bytes become
// U+FFFD, so a stray byte cannot make a whole file unwritable.
class xml_string {
public:
    explicit xml_string(const std::string& utf8);

    const XMLCh* c_str() const { return text_.c_str(); }
    const std::basic_string<XMLCh>& str() const { return text_; }

private:
    std::basic_string<XMLCh> text_;
};

// Decodes one UTF-8 sequence at `i`, advancing it; malformed, overlong and
// surrogate sequences give U+FFFD and consume one byte.
char32_t decode_utf8(std::string_view text, std::size_t& i);

// Whether the bytes are UTF-8 throughout: no byte that decode_utf8 reads as U+FFFD
// without its own three bytes EF BF BD.
bool is_utf8(std::string_view text);

// Whether XML 1.0 can carry the text: no control characters other than tab,
// line feed and carriage return, no U+FFFE or U+FFFF. The serializer refuses a
// document holding any other.
bool is_xml_text(const std::string& utf8);

// Whether a document file can hold the text: it holds no NUL, U+FFFE or U+FFFF,
// which no version of XML carries. (Other control characters make the file XML 1.1.)
bool is_document_text(std::string_view utf8);

// UTF-8 copy of a null-terminated XMLCh string; empty for null. Unpaired
// surrogates become U+FFFD.
std::string to_utf8(const XMLCh* text);

// The same for `length` units at `text`, written to `out`, which must have room for
// max_utf8_bytes_per_xml_unit bytes per unit; returns the number of bytes written.
// A surrogate pair split across two calls becomes two U+FFFD.
constexpr std::size_t max_utf8_bytes_per_xml_unit = 3;
std::size_t utf8_from_xml(const XMLCh* text, std::size_t length, char* out);

} // namespace pelarn
