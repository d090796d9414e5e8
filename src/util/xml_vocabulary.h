// The vocabulary of a document format, checked by xml_tree while it reads a file:
// which elements may stand where, which attributes each element has and needs,
// whether an element holds elements or text, and which attribute is an id. It says
// what a schema of the simple kind the program's documents use says (content as any
// mix of the allowed elements, attributes as plain text, one id attribute), and
// refuses what a validating parser refuses with the same reasons; checked on the
// tree's interned names while the tree is built, it costs a fraction of a general
// schema validator's work on every element.
//
// Blanks in element content are left out, as a validating parser calls them
// ignorable; id values are collapsed as ids are and must be XML names without a
// colon. That each id names one element is left to the reader that indexes them,
// which meets every id anyway.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace pelarn {

class xml_vocabulary {
public:
    enum class content : std::uint8_t {
        elements,     // only child elements (and blanks, comments, instructions)
        // only child elements and blanks: a comment or an instruction is refused as
        // "not a element node found in <name>", with its line (a reader of the
        // element's items stops at any other node, so the file is refused whole)
        elements_alone,
        text,         // text with attributes: a child element is undeclared there
        simple_text,  // text alone, no attributes: a child element is refused as such
    };

    struct element {
        std::string name;
        content holds = content::elements;
        std::vector<std::string> children;
        std::vector<std::string> required_attributes;
        std::vector<std::string> optional_attributes;
        // The attribute typed as an id, empty for none; it is one of the required
        // or optional attributes.
        std::string id_attribute;
    };

    // std::invalid_argument for a vocabulary the reader cannot check: an element
    // named twice, a child or root that is not described, more names than the
    // checks' bit sets hold.
    xml_vocabulary(std::string namespace_uri, std::string root, std::vector<element> elements);

    const std::string& namespace_uri() const { return namespace_uri_; }
    // The element names first (their position is their number), then the attribute
    // names that are no element names.
    const std::vector<std::string>& names() const { return names_; }
    std::size_t element_count() const { return rules_.size(); }
    std::uint32_t root() const { return root_; }

    // The rules of the element numbered `name`, with names as numbers in names().
    struct rule {
        content holds;
        std::uint64_t children;     // bit per element number
        std::uint64_t required;     // bit per name number
        std::uint64_t allowed;      // required and optional
        std::uint32_t id_attribute; // name number, or no_id
    };
    static constexpr std::uint32_t no_id = ~std::uint32_t(0);
    static constexpr std::size_t max_names = 64;
    const rule& rule_of(std::uint32_t name) const { return rules_[name]; }

private:
    std::string namespace_uri_;
    std::vector<std::string> names_;
    std::vector<rule> rules_;
    std::uint32_t root_ = 0;
};

} // namespace pelarn
