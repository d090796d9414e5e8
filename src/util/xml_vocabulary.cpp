/*
 * Turns a list of element descriptions into bit masks over numbered names and refuses descriptions
 * that contradict each other. The constructor numbers the elements first and the attributes after
 * them, and only then builds the rules, since a rule may point to an element that stands later in
 * the list. names_ and rules_ share the element positions, so one number finds both an element's
 * name and its rule.
 */
#include "util/xml_vocabulary.h"

#include <algorithm>
#include <stdexcept>

#include "util/error.h"

namespace pelarn {

namespace {

std::uint32_t number_of(const std::vector<std::string>& names, const std::string& name)
{
    const auto it = std::find(names.begin(), names.end(), name);
    return it == names.end() ? xml_vocabulary::no_id : static_cast<std::uint32_t>(it - names.begin());
}

} // namespace

xml_vocabulary::xml_vocabulary(std::string namespace_uri, std::string root, std::vector<element> elements)
    : namespace_uri_(std::move(namespace_uri))
{
    for (const element& e : elements) {
        if (number_of(names_, e.name) != no_id)
            PELARN_THROW(std::invalid_argument, "element \"" + e.name + "\" described twice");
        names_.push_back(e.name);
    }
    // An attribute spelled like an element or an earlier attribute shares its number: elements a
    // and b with attributes b and id give the names a, b, id.
    for (const element& e : elements) {
        for (const auto* list : {&e.required_attributes, &e.optional_attributes})
            for (const std::string& a : *list)
                if (number_of(names_, a) == no_id) names_.push_back(a);
    }
    // Checked before the shifts below: with 64 names at most, the highest number is 63, the last
    // bit of a mask.
    if (names_.size() > max_names) PELARN_THROW(std::invalid_argument, "too many names in a vocabulary");
    root_ = number_of(names_, root);
    // Numbers from elements.size() on belong to names known only as attributes, which cannot be a
    // root or a child.
    if (root_ == no_id || root_ >= elements.size())
        PELARN_THROW(std::invalid_argument, "root element \"" + root + "\" is not described");
    for (const element& e : elements) {
        rule r{e.holds, 0, 0, 0, no_id};
        for (const std::string& c : e.children) {
            const std::uint32_t n = number_of(names_, c);
            if (n == no_id || n >= elements.size())
                PELARN_THROW(std::invalid_argument, "child element \"" + c + "\" is not described");
            r.children |= std::uint64_t(1) << n;
        }
        for (const std::string& a : e.required_attributes) r.required |= std::uint64_t(1) << number_of(names_, a);
        r.allowed = r.required;
        for (const std::string& a : e.optional_attributes) r.allowed |= std::uint64_t(1) << number_of(names_, a);
        if (!e.id_attribute.empty()) {
            r.id_attribute = number_of(names_, e.id_attribute);
            if (r.id_attribute == no_id || !(r.allowed & (std::uint64_t(1) << r.id_attribute)))
                PELARN_THROW(std::invalid_argument, "id attribute \"" + e.id_attribute + "\" is not an attribute");
        }
        if (e.holds != content::elements && e.holds != content::elements_alone && r.children)
            PELARN_THROW(std::invalid_argument, "element \"" + e.name + "\" holds text and elements");
        if (e.holds == content::simple_text && r.allowed)
            PELARN_THROW(std::invalid_argument, "element \"" + e.name + "\" holds text alone but has attributes");
        rules_.push_back(r);
    }
}

} // namespace pelarn
