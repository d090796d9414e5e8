#include "util/xml_tree.h"

#include <algorithm>
#include <filesystem>
#include <stdexcept>

#include <xercesc/dom/DOMException.hpp>
#include <xercesc/sax/InputSource.hpp>
#include <xercesc/framework/XMLAttr.hpp>
#include <xercesc/framework/XMLElementDecl.hpp>
#include <xercesc/sax2/DefaultHandler.hpp>
#include <xercesc/parsers/SAX2XMLReaderImpl.hpp>
#include <xercesc/sax/Locator.hpp>
#include <xercesc/sax/SAXParseException.hpp>
#include <xercesc/util/PlatformUtils.hpp>
#include <xercesc/util/XMLChar.hpp>
#include <xercesc/util/XMLUni.hpp>
#include <xercesc/validators/schema/SchemaSymbols.hpp>

#include "util/error.h"
#include "util/xml_reader_setup.h"
#include "util/xml_string.h"
#include "util/xml_vocabulary.h"

namespace pelarn {

namespace xml_tree_detail {

// A node's tag word: the kind in the top two bits, whether it has children below
// them, the element's name id in the rest.
constexpr std::uint32_t kind_shift = 30;
constexpr std::uint32_t has_children_flag = 1u << 29;
constexpr std::uint32_t name_mask = has_children_flag - 1;

std::uint32_t tag_of(xml_tree::node_kind kind, std::uint32_t name)
{
    return (static_cast<std::uint32_t>(kind) << kind_shift) | name;
}

} // namespace xml_tree_detail

// Builds the tree from the reader's events, in document order, checking the
// vocabulary when one is given.
class xml_tree::builder : public xercesc::DefaultHandler {
public:
    builder(xml_tree& tree, const xml_vocabulary* vocabulary, xml_reader_setup::reader_guards& guards)
        : tree_(tree), vocabulary_(vocabulary), errors_(guards.errors), max_depth_(guards.max_depth)
    {
        if (!vocabulary_) return;
        // Interned first, so that a name's id is its number in the vocabulary.
        for (const std::string& name : vocabulary_->names()) tree_.names_.intern(name);
        namespace_uri_ = xml_string(vocabulary_->namespace_uri()).str();
    }

    void setDocumentLocator(const xercesc::Locator* const locator) override { locator_ = locator; }

    // The reader's events, taken from the scanner directly (see xml_tree_reader).
    void start_element(const XMLCh* uri, const XMLCh* local_name,
                       const xercesc::RefVectorOf<xercesc::XMLAttr>& attributes, XMLSize_t attribute_count)
    {
        if (stack_.size() >= max_depth_) refuse(xml_reader_setup::too_deep_text(max_depth_));
        const bool is_root = stack_.empty();
        const index name = intern(local_name);
        if (vocabulary_) check_element(uri, local_name, name);
        const index n = push_node(xml_tree_detail::tag_of(node_kind::element, name));
        if (is_root) tree_.root_namespace_ = to_utf8(uri);
        std::uint64_t seen = 0;
        for (XMLSize_t i = 0; i < attribute_count; ++i) {
            const xercesc::XMLAttr& a = *attributes.elementAt(i);
            const XMLCh* qname = a.getQName();
            // Namespace declarations are no attributes of the element.
            if (is_namespace_declaration(qname)) continue;
            const index attribute = intern(qname);
            const XMLCh* value = a.getValue();
            XMLSize_t length = xercesc::XMLString::stringLen(value);
            if (vocabulary_) {
                if (!check_attribute(a, attribute, name, seen)) continue;
                if (attribute == vocabulary_->rule_of(name).id_attribute) {
                    value = collapsed_id(value, length);
                    length = id_buffer_.size();
                }
            }
            tree_.texts_.start_text();
            append_text(value, length);
            tree_.attributes_.push_back(
                {attribute, static_cast<std::uint32_t>(tree_.texts_.length()), tree_.texts_.text()});
        }
        if (vocabulary_) check_required(name, seen);
        text_owner_ = none;
        stack_.push_back({n, none, name});
    }

    void end_element()
    {
        stack_.pop_back();
        text_owner_ = none;
    }

    void characters(const XMLCh* chars, const XMLSize_t length, bool cdata)
    {
        if (stack_.empty() || length == 0) return;
        const frame& top = stack_.back();
        // Blanks in element content are ignorable and left out; anything else there
        // is refused, character data in a CDATA section included.
        if (vocabulary_ && holds_elements(top.name)) {
            if (cdata || !all_blank(chars, length)) refuse("no character data is allowed by content model");
            return;
        }
        index target = top.element;
        if (top.last_child != none) {
            // Text after a child node is a node of its own, as in the DOM.
            target = text_owner_ == top.last_child ? top.last_child
                                                   : push_node(xml_tree_detail::tag_of(node_kind::text, 0));
        }
        if (text_owner_ != target) {
            tree_.texts_.start_text();
            text_owner_ = target;
        }
        append_text(chars, length);
        node& t = tree_.nodes_[target];
        t.text = tree_.texts_.text();
        t.text_length = static_cast<std::uint32_t>(tree_.texts_.length());
    }

    // Comments and instructions outside the root element are nobody's child.
    void other()
    {
        if (stack_.empty()) return;
        const frame& top = stack_.back();
        if (vocabulary_ && vocabulary_->rule_of(top.name).holds == xml_vocabulary::content::elements_alone) {
            const std::string name(tree_.names_.name(top.name));
            const std::string_view list_name = tree_.attribute(top.element, "name");
            refuse("not a element node found in <" + name + "> (a comment or processing instruction among the items of " +
                   (list_name.empty() ? "the " + name : "the " + name + " \"" + std::string(list_name) + "\"") + ")");
        }
        push_node(xml_tree_detail::tag_of(node_kind::other, 0));
    }

    void set_reader(const xercesc::SAX2XMLReaderImpl* reader) { reader_ = reader; }

    void startDTD(const XMLCh*, const XMLCh*, const XMLCh*) override { tree_.has_doctype_ = true; }

private:
    struct frame {
        index element;
        index last_child;
        index name;
    };

    // One entry of the cache of converted names.
    struct cached_name {
        std::basic_string<XMLCh> text;
        index id = none;
    };
    static constexpr std::size_t name_cache_size = 64;

    // The id of a name. The few names of a document recur on every element, so a
    // name seen before is found by its XMLCh text, without converting it: a text
    // made for every element and attribute name would cost a heap block each.
    index intern(const XMLCh* name)
    {
        std::uint32_t hash = 2166136261u;
        std::size_t length = 0;
        for (const XMLCh* c = name; *c; ++c, ++length) hash = (hash ^ *c) * 16777619u;
        cached_name& cached = name_cache_[hash % name_cache_size];
        if (cached.id != none && cached.text.size() == length &&
            std::equal(name, name + length, cached.text.data()))
            return cached.id;
        name_buffer_.resize(length * max_utf8_bytes_per_xml_unit);
        const std::size_t bytes = utf8_from_xml(name, length, name_buffer_.data());
        cached.id = tree_.names_.intern(std::string_view(name_buffer_.data(), bytes));
        cached.text.assign(name, length);
        return cached.id;
    }

    static bool is_namespace_declaration(const XMLCh* qname)
    {
        using xercesc::XMLUni;
        return qname[0] == u'x' && (xercesc::XMLString::equals(qname, XMLUni::fgXMLNSString) ||
                                    xercesc::XMLString::startsWith(qname, XMLUni::fgXMLNSColonString));
    }

    static bool all_blank(const XMLCh* chars, std::size_t length)
    {
        for (std::size_t i = 0; i < length; ++i)
            if (chars[i] != u' ' && chars[i] != u'\n' && chars[i] != u'\t' && chars[i] != u'\r') return false;
        return true;
    }

    bool is_element(index name) const { return name < vocabulary_->element_count(); }

    bool holds_elements(index name) const
    {
        const xml_vocabulary::content holds = vocabulary_->rule_of(name).holds;
        return holds == xml_vocabulary::content::elements || holds == xml_vocabulary::content::elements_alone;
    }

    // Only the vocabulary's namespace, its elements, each where its parent allows it.
    void check_element(const XMLCh* uri, const XMLCh* local_name, index name)
    {
        if (uri != known_uri_) {
            if (!uri || namespace_uri_ != uri)
                refuse("grammar not found for namespace '" + text_excerpt(to_utf8(uri)) + "'");
            known_uri_ = uri;
        }
        if (stack_.empty()) {
            if (name != vocabulary_->root())
                refuse("no declaration found for element '" + text_excerpt(to_utf8(local_name)) + "'");
            return;
        }
        const index parent = stack_.back().name;
        const xml_vocabulary::rule& rule = vocabulary_->rule_of(parent);
        if (rule.holds == xml_vocabulary::content::simple_text)
            refuse("element '" + std::string(tree_.names_.name(parent)) +
                   "' is of simple type and cannot have elements in its content");
        if (!is_element(name) || !(rule.children & (std::uint64_t(1) << name)))
            refuse("no declaration found for element '" + text_excerpt(to_utf8(local_name)) + "'");
    }

    // Whether the attribute is kept in the tree: the schema-location hints of the
    // schema instance namespace are allowed and dropped, any other attribute must be
    // one the element has.
    bool check_attribute(const xercesc::XMLAttr& a, index attribute, index element, std::uint64_t& seen)
    {
        const XMLCh* uri = reader_->getURIText(a.getURIId());
        if (uri && *uri) {
            const XMLCh* local = a.getName();
            if (xercesc::XMLString::equals(uri, xercesc::SchemaSymbols::fgURI_XSI) &&
                (xercesc::XMLString::equals(local, xercesc::SchemaSymbols::fgXSI_SCHEMALOCATION) ||
                 xercesc::XMLString::equals(local, xercesc::SchemaSymbols::fgXSI_NONAMESPACESCHEMALOCATION)))
                return false;
            refuse("attribute '{" + text_excerpt(to_utf8(uri)) + "}" + text_excerpt(to_utf8(local)) +
                   "' is not declared for element '" +
                   std::string(tree_.names_.name(element)) + "'");
        }
        const xml_vocabulary::rule& rule = vocabulary_->rule_of(element);
        if (attribute >= xml_vocabulary::max_names || !(rule.allowed & (std::uint64_t(1) << attribute)))
            refuse("attribute '" + text_excerpt(tree_.names_.name(attribute)) + "' is not declared for element '" +
                   std::string(tree_.names_.name(element)) + "'");
        seen |= std::uint64_t(1) << attribute;
        return true;
    }

    void check_required(index element, std::uint64_t seen)
    {
        const std::uint64_t missing = vocabulary_->rule_of(element).required & ~seen;
        if (!missing) return;
        for (index a = 0; a < xml_vocabulary::max_names; ++a)
            if (missing & (std::uint64_t(1) << a))
                refuse("missing required attribute '" + std::string(tree_.names_.name(a)) + "'");
    }

    // An id value with its blanks collapsed, as ids are compared; it must be a
    // name without a colon.
    const XMLCh* collapsed_id(const XMLCh* value, std::size_t length)
    {
        id_buffer_.clear();
        bool blank = false;
        for (std::size_t i = 0; i < length; ++i) {
            if (all_blank(value + i, 1)) {
                blank = true;
                continue;
            }
            if (blank && !id_buffer_.empty()) id_buffer_.push_back(u' ');
            blank = false;
            id_buffer_.push_back(value[i]);
        }
        if (!xercesc::XMLChar1_0::isValidNCName(id_buffer_.c_str(), id_buffer_.size()))
            refuse("value '" + text_excerpt(to_utf8(id_buffer_.c_str())) + "' is invalid NCName");
        return id_buffer_.c_str();
    }

    // Ends the parse with the reason, at the reader's position, as the parser's own
    // errors are reported.
    [[noreturn]] void refuse(const std::string& reason)
    {
        const xml_string message(reason);
        if (locator_) {
            const xercesc::SAXParseException e(message.c_str(), *locator_);
            errors_.fatalError(e);
            throw e;
        }
        errors_.record_message(reason);
        throw xercesc::SAXException(message.c_str());
    }

    index push_node(std::uint32_t tag)
    {
        const std::size_t n = tree_.nodes_.size();
        if (n >= none - 1) PELARN_THROW(std::runtime_error, "too many XML nodes");
        tree_.nodes_.push_back({tag, none, static_cast<std::uint32_t>(tree_.attributes_.size()), 0, nullptr});
        if (!stack_.empty()) {
            frame& top = stack_.back();
            if (top.last_child == none)
                tree_.nodes_[top.element].tag |= xml_tree_detail::has_children_flag;
            else
                tree_.nodes_[top.last_child].next_sibling = static_cast<index>(n);
            top.last_child = static_cast<index>(n);
        }
        text_owner_ = none;
        return static_cast<index>(n);
    }

    void append_text(const XMLCh* chars, std::size_t length)
    {
        char* out = tree_.texts_.room(length * max_utf8_bytes_per_xml_unit);
        tree_.texts_.grow(utf8_from_xml(chars, length, out));
        if (tree_.texts_.length() > 0xFFFFFFFFu) PELARN_THROW(std::runtime_error, "XML text too long");
    }

    xml_tree& tree_;
    const xml_vocabulary* vocabulary_;
    xml_reader_setup::error_collector& errors_;
    const std::size_t max_depth_;
    const xercesc::SAX2XMLReaderImpl* reader_ = nullptr;
    const xercesc::Locator* locator_ = nullptr;
    std::basic_string<XMLCh> namespace_uri_;
    // The namespace text last found to be the vocabulary's: the reader hands out one
    // pointer per namespace.
    const XMLCh* known_uri_ = nullptr;
    std::vector<frame> stack_;
    std::string name_buffer_;
    cached_name name_cache_[name_cache_size];
    std::basic_string<XMLCh> id_buffer_;
    // The node whose text is the one growing at the end of the text store.
    index text_owner_ = none;
};

// The streaming reader, refusing what the DOM reader refuses beyond the parser's own
// errors: an XML version other than 1.0 and 1.1, which the DOM cannot represent.
// Elements, text, comments and instructions go from the scanner to the builder
// directly: the SAX2 layer would copy every element's attributes into a list of its
// own and keep the prefix mappings, about a tenth of the parse, for nothing the tree
// keeps.
class xml_tree_reader : public xercesc::SAX2XMLReaderImpl {
public:
    explicit xml_tree_reader(xml_tree::builder& events) : events_(events) {}

    void XMLDecl(const XMLCh* version, const XMLCh* encoding, const XMLCh* standalone,
                 const XMLCh* auto_encoding) override
    {
        if (version && *version && !xercesc::XMLString::equals(version, xercesc::XMLUni::fgVersion1_0) &&
            !xercesc::XMLString::equals(version, xercesc::XMLUni::fgVersion1_1))
            throw xercesc::DOMException(xercesc::DOMException::NOT_SUPPORTED_ERR, 0, xercesc::XMLPlatformUtils::fgMemoryManager);
        SAX2XMLReaderImpl::XMLDecl(version, encoding, standalone, auto_encoding);
    }

    void startElement(const xercesc::XMLElementDecl& element, const unsigned int uri_id, const XMLCh* const,
                      const xercesc::RefVectorOf<xercesc::XMLAttr>& attributes, const XMLSize_t attribute_count,
                      const bool is_empty, const bool) override
    {
        events_.start_element(getURIText(uri_id), element.getBaseName(), attributes, attribute_count);
        // The scanner sends no end for an empty element.
        if (is_empty) events_.end_element();
    }
    void endElement(const xercesc::XMLElementDecl&, const unsigned int, const bool, const XMLCh* const) override
    {
        events_.end_element();
    }
    void docCharacters(const XMLCh* const chars, const XMLSize_t length, const bool cdata) override
    {
        events_.characters(chars, length, cdata);
    }
    // Blanks the schema calls ignorable are not kept, as the DOM reader drops them.
    void ignorableWhitespace(const XMLCh* const, const XMLSize_t, const bool) override {}
    void docComment(const XMLCh* const) override { events_.other(); }
    void docPI(const XMLCh* const, const XMLCh* const) override { events_.other(); }

private:
    xml_tree::builder& events_;
};

namespace {

// What the tree of a file is expected to hold at least: about the file's size, as
// its texts and the nodes that replace its markup take about as much; 0 when the
// size is unknown (a missing file fails in the reader, with its own message).
std::size_t expected_tree_bytes(const std::string& path)
{
    std::error_code unknown;
    const std::uintmax_t bytes = std::filesystem::file_size(path, unknown);
    return unknown ? 0 : static_cast<std::size_t>(bytes);
}

} // namespace

xml_tree xml_tree::read_file(const std::string& path, const xml_schema* schema)
{
    const auto source = xml_reader_setup::file_input(path);
    return read_source(*source, path, expected_tree_bytes(path), schema, nullptr);
}

xml_tree xml_tree::read_memory(const std::string& bytes, const std::string& source_name, const xml_schema* schema)
{
    const auto source = xml_reader_setup::memory_input(bytes, source_name);
    return read_source(*source, source_name, bytes.size(), schema, nullptr);
}

xml_tree xml_tree::read_file(const std::string& path, const xml_vocabulary& vocabulary)
{
    const auto source = xml_reader_setup::file_input(path);
    return read_source(*source, path, expected_tree_bytes(path), nullptr, &vocabulary);
}

xml_tree xml_tree::read_memory(const std::string& bytes, const std::string& source_name,
                               const xml_vocabulary& vocabulary)
{
    const auto source = xml_reader_setup::memory_input(bytes, source_name);
    return read_source(*source, source_name, bytes.size(), nullptr, &vocabulary);
}

xml_tree xml_tree::read_source(const xercesc::InputSource& source, const std::string& source_name,
                               std::size_t expected_bytes, const xml_schema* schema,
                               const xml_vocabulary* vocabulary)
{
    xml_reader_setup::require_schema_file(schema);
    // Declared before the reader, which refers to them until it is destroyed.
    xml_reader_setup::reader_guards guards(source_name, schema);
    xml_tree tree;
    if (xml_storage::block_arena::worth_it(expected_bytes)) {
        tree.arena_ = std::make_unique<xml_storage::block_arena>(expected_bytes);
        tree.nodes_.take_blocks_from(tree.arena_.get());
        tree.attributes_.take_blocks_from(tree.arena_.get());
        tree.texts_.take_blocks_from(tree.arena_.get());
    }
    builder events(tree, vocabulary, guards);
    const auto reader = std::make_unique<xml_tree_reader>(events);
    events.set_reader(reader.get());
    xml_reader_setup::configure(*reader, guards, schema);
    reader->setContentHandler(&events);
    reader->setLexicalHandler(&events);
    xml_reader_setup::run_parse(guards.errors, [&] { reader->parse(source); });
    if (tree.size() == 0) PELARN_THROW(std::runtime_error, "XML error in \"" + source_name + "\": no root element");
    return tree;
}

xml_tree::xml_tree() = default;
xml_tree::xml_tree(xml_tree&&) noexcept = default;
xml_tree& xml_tree::operator=(xml_tree&&) noexcept = default;
xml_tree::~xml_tree() = default;

xml_tree::node_kind xml_tree::kind(index n) const
{
    return static_cast<node_kind>(nodes_[n].tag >> xml_tree_detail::kind_shift);
}

xml_tree::index xml_tree::name_id(index n) const
{
    return kind(n) == node_kind::element ? nodes_[n].tag & xml_tree_detail::name_mask : none;
}

std::string_view xml_tree::name(index n) const
{
    const index id = name_id(n);
    return id == none ? std::string_view() : names_.name(id);
}

xml_tree::index xml_tree::find_name(std::string_view name) const
{
    return names_.find(name);
}

xml_tree::index xml_tree::first_child(index n) const
{
    return (nodes_[n].tag & xml_tree_detail::has_children_flag) ? n + 1 : none;
}

xml_tree::index xml_tree::next_sibling(index n) const
{
    return nodes_[n].next_sibling;
}

void xml_tree::release_children(index n)
{
    if (first_child(n) == none) return;
    // The end of the subtree: the element's next sibling, or past its last
    // descendant when it is a last child.
    index end = next_sibling(n);
    if (end == none) {
        index last = n;
        while (first_child(last) != none) {
            last = first_child(last);
            while (next_sibling(last) != none) last = next_sibling(last);
        }
        end = last + 1;
    }
    const index first = n + 1;
    // The texts of the descendants follow one another in document order: from the
    // first text one of them has to the end of the last.
    const char* text_begin = nullptr;
    const char* text_end = nullptr;
    for (index i = first; i < end && !text_begin; ++i)
        if (nodes_[i].text_length) text_begin = nodes_[i].text;
    for (index i = end; i > first && !text_end; --i)
        if (nodes_[i - 1].text_length) text_end = nodes_[i - 1].text + nodes_[i - 1].text_length;
    // Attributes come before a node's text, so those of the first descendant may lie
    // before `text_begin`: they stay, as their entries do (a few bytes).
    attributes_.release_range(nodes_[first].first_attribute, attribute_end(end - 1));
    if (text_begin && text_end) texts_.release_range(text_begin, text_end);
    // The first child stays whole: where the element's attributes end is read
    // from it.
    nodes_.release_range(first + 1, end);
    nodes_[n].tag &= ~xml_tree_detail::has_children_flag;
}

std::string_view xml_tree::own_text(index n) const
{
    const node& x = nodes_[n];
    return x.text ? std::string_view(x.text, x.text_length) : std::string_view();
}

std::string xml_tree::text(index n) const
{
    if (first_child(n) == none) return std::string(own_text(n));
    // Without recursion: a hostile file may nest deeply.
    std::string result;
    std::vector<index> pending{n};
    while (!pending.empty()) {
        const index x = pending.back();
        pending.pop_back();
        if (kind(x) == node_kind::other) continue;
        result += own_text(x);
        // Children in reverse, so that the first is taken next.
        const std::size_t mark = pending.size();
        for (index c = first_child(x); c != none; c = next_sibling(c)) pending.push_back(c);
        std::reverse(pending.begin() + static_cast<std::ptrdiff_t>(mark), pending.end());
    }
    return result;
}

std::uint32_t xml_tree::attribute_end(index n) const
{
    return n + 1 < nodes_.size() ? nodes_[n + 1].first_attribute : static_cast<std::uint32_t>(attributes_.size());
}

std::string_view xml_tree::attribute(index n, index name) const
{
    if (name == none) return {};
    for (std::uint32_t a = nodes_[n].first_attribute, end = attribute_end(n); a < end; ++a) {
        const attribute_entry& e = attributes_[a];
        if (e.name == name) return std::string_view(e.value, e.length);
    }
    return {};
}

std::string_view xml_tree::attribute(index n, std::string_view name) const
{
    return attribute(n, find_name(name));
}

bool xml_tree::has_attribute(index n, std::string_view name) const
{
    const index id = find_name(name);
    if (id == none) return false;
    for (std::uint32_t a = nodes_[n].first_attribute, end = attribute_end(n); a < end; ++a)
        if (attributes_[a].name == id) return true;
    return false;
}

namespace {

std::uint64_t key_hash(xml_tree::index tag, std::string_view value)
{
    std::uint64_t h = 0xcbf29ce484222325ull ^ (tag * 0x9e3779b97f4a7c15ull);
    for (const char c : value) h = (h ^ static_cast<unsigned char>(c)) * 0x100000001b3ull;
    // Spread every byte over the whole word: the bits are taken from all of it.
    h ^= h >> 33;
    h *= 0xff51afd7ed558ccdull;
    h ^= h >> 33;
    h *= 0xc4ceb9fe1a85ec53ull;
    return h ^ (h >> 33);
}

// Bit sets of a power of two words, three bits a key.
void add_key(std::uint64_t* digest, std::uint32_t words, std::uint64_t h)
{
    const std::uint64_t mask = std::uint64_t(words) * 64 - 1;
    for (int i = 0; i < 3; ++i) {
        const std::uint64_t bit = (h >> (21 * i)) & mask;
        digest[bit / 64] |= std::uint64_t(1) << (bit % 64);
    }
}

bool may_hold(const std::uint64_t* digest, std::uint32_t words, std::uint64_t h)
{
    const std::uint64_t mask = std::uint64_t(words) * 64 - 1;
    for (int i = 0; i < 3; ++i) {
        const std::uint64_t bit = (h >> (21 * i)) & mask;
        if (!(digest[bit / 64] >> (bit % 64) & 1)) return false;
    }
    return true;
}

} // namespace

xml_tree::index xml_tree::find_child(index parent, std::string_view tag_name, std::string_view attribute_name,
                                     std::string_view value, child_lookup& lookup) const
{
    if (lookup.tree_ != this) {
        lookup = child_lookup();
        lookup.tree_ = this;
    }
    index tag = none;
    child_lookup::known_tag* known = nullptr;
    for (child_lookup::known_tag& k : lookup.tags_)
        if (k.length != 0 && std::string_view(k.text, k.length) == tag_name) known = &k;
    if (known) {
        tag = known->id;
    } else {
        tag = find_name(tag_name);
        if (!tag_name.empty() && tag_name.size() <= sizeof(known->text)) {
            child_lookup::known_tag& k = lookup.tags_[lookup.next_tag_++ % std::size(lookup.tags_)];
            std::copy(tag_name.begin(), tag_name.end(), k.text);
            k.length = static_cast<std::uint8_t>(tag_name.size());
            k.id = tag;
        }
    }
    if (lookup.parent_ != parent) {
        lookup.parent_ = parent;
        lookup.attribute_name_ = find_name(attribute_name);
        lookup.next_ = first_child(parent);
        lookup.last_ = none;
        lookup.all_known_ = false;
        std::uint32_t children = 0;
        for (index c = lookup.next_; c != none; c = next_sibling(c)) ++children;
        lookup.words_ = 4;
        while (lookup.words_ * 4 < children) lookup.words_ *= 2;
        if (lookup.words_ > child_lookup::inline_words / 2)
            lookup.wide_.assign(2 * std::size_t(lookup.words_), 0);
        else
            std::fill(std::begin(lookup.inline_), std::end(lookup.inline_), 0);
    }
    if (tag == none) return none;
    const index key_name = lookup.attribute_name_;
    const auto matches = [&](index c) {
        ++lookup.examined_;
        return name_id(c) == tag && attribute(c, key_name) == value;
    };
    // The first match among the children before `end`.
    const auto walk = [&](index end) {
        for (index c = first_child(parent); c != end; c = next_sibling(c))
            if (kind(c) == node_kind::element && matches(c)) return c;
        return none;
    };
    const std::uint64_t h = key_hash(tag, value);
    const std::uint32_t words = lookup.words_;
    if (lookup.all_known_ && !may_hold(lookup.all(), words, h)) return none;
    // Asked again: it was the first of its key when found.
    if (lookup.last_ != none && matches(lookup.last_)) return lookup.last_;
    const bool maybe_before = may_hold(lookup.before(), words, h);
    bool skipped = false;
    for (index c = lookup.next_; c != none; c = next_sibling(c)) {
        if (kind(c) != node_kind::element) continue;
        if (!matches(c)) {
            skipped = true;
            continue;
        }
        if (maybe_before) {
            const index earlier = walk(lookup.next_);
            if (earlier != none) return earlier;
        }
        // Only the next child in order moves the start on: one read out of order
        // leaves the rest in order to be found right away.
        if (!skipped) {
            add_key(lookup.before(), words, h);
            lookup.next_ = next_sibling(c);
            lookup.last_ = c;
        }
        return c;
    }
    if (!lookup.all_known_) {
        // Every child from `next_` on has just been passed by: their keys complete the digest.
        std::uint64_t* all = lookup.all();
        std::copy(lookup.before(), lookup.before() + words, all);
        for (index c = lookup.next_; c != none; c = next_sibling(c))
            if (kind(c) == node_kind::element) {
                ++lookup.examined_;
                add_key(all, words, key_hash(name_id(c), attribute(c, key_name)));
            }
        lookup.all_known_ = true;
    }
    return maybe_before ? walk(lookup.next_) : none;
}

} // namespace pelarn
