#include "util/xml_tree.h"

#include "util/xml_document.h"
#include "util/xml_string.h"

#include "support/test_helpers.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <ostream>
#include <stdexcept>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <xercesc/dom/DOM.hpp>

namespace pelarn {
namespace {

using ::testing::HasSubstr;

const xml_schema tree_sample_schema{"urn:pelarn:test-sample", PELARN_TEST_DATA_DIR "/util/sample.xsd"};

// What a reader tells of a document: the error, or an outline of its tree in which
// every node shows its kind, name, attributes and own text.
template <class Read>
std::string error_of(Read read)
{
    try {
        read();
        return "";
    } catch (const std::runtime_error& e) {
        return test::message_of(e);
    }
}

void outline_dom(const xercesc::DOMNode& n, std::string& out)
{
    switch (n.getNodeType()) {
    case xercesc::DOMNode::ELEMENT_NODE: {
        const auto& e = static_cast<const xercesc::DOMElement&>(n);
        out += "<" + local_name_of(e);
        const xercesc::DOMNamedNodeMap* attributes = e.getAttributes();
        for (XMLSize_t i = 0; i < attributes->getLength(); ++i) {
            const std::string name = to_utf8(attributes->item(i)->getNodeName());
            // Namespace declarations are no attributes to the streaming reader.
            if (name.rfind("xmlns", 0) == 0) continue;
            out += " " + name + "=[" + to_utf8(attributes->item(i)->getNodeValue()) + "]";
        }
        out += ">";
        // The DOM keeps an element's leading text as a text child; the tree as the
        // element's own text. Both show it first.
        for (const xercesc::DOMNode* c = n.getFirstChild(); c; c = c->getNextSibling()) outline_dom(*c, out);
        out += "</>";
        return;
    }
    case xercesc::DOMNode::TEXT_NODE:
    case xercesc::DOMNode::CDATA_SECTION_NODE:
        out += "{" + to_utf8(n.getNodeValue()) + "}";
        return;
    default:
        out += "(other)";
        return;
    }
}

std::string dom_outline(const std::string& bytes, const xml_schema* schema)
{
    std::string out;
    const xml_document document = xml_document::read_memory(bytes, "input.xml", schema);
    outline_dom(document.root(), out);
    return out;
}

void outline_tree(const xml_tree& tree, xml_tree::index n, std::string& out)
{
    if (tree.kind(n) == xml_tree::node_kind::other) {
        out += "(other)";
        return;
    }
    if (tree.kind(n) == xml_tree::node_kind::text) {
        out += "{" + std::string(tree.own_text(n)) + "}";
        return;
    }
    out += "<" + std::string(tree.name(n));
    for (const char* name : {"name", "id", "a", "b", "p:q"}) {
        const std::string_view value = tree.attribute(n, name);
        if (!value.empty()) out += " " + std::string(name) + "=[" + std::string(value) + "]";
    }
    out += ">";
    if (!tree.own_text(n).empty()) out += "{" + std::string(tree.own_text(n)) + "}";
    for (xml_tree::index c = tree.first_child(n); c != xml_tree::none; c = tree.next_sibling(c))
        outline_tree(tree, c, out);
    out += "</>";
}

std::string tree_outline(const std::string& bytes, const xml_schema* schema)
{
    std::string out;
    const xml_tree tree = xml_tree::read_memory(bytes, "input.xml", schema);
    outline_tree(tree, xml_tree::root(), out);
    return out;
}

struct same_as_dom_case {
    const char* label;
    std::string document;
    bool with_schema;
};

void PrintTo(const same_as_dom_case& c, std::ostream* os) { *os << c.label; }

class xml_tree_same_as_dom : public ::testing::TestWithParam<same_as_dom_case> {};

// The tree replaces the DOM for documents: for every input both readers must
// refuse it with the same message or show the same nodes, texts and attributes.
TEST_P(xml_tree_same_as_dom, reads_what_the_dom_reader_reads)
{
    const same_as_dom_case& c = GetParam();
    const xml_schema* schema = c.with_schema ? &tree_sample_schema : nullptr;
    const std::string dom_error = error_of([&] { xml_document::read_memory(c.document, "input.xml", schema); });
    const std::string tree_error = error_of([&] { xml_tree::read_memory(c.document, "input.xml", schema); });
    EXPECT_EQ(tree_error, dom_error);
    if (dom_error.empty() && tree_error.empty()) {
        const std::string expected = dom_outline(c.document, schema);
        EXPECT_EQ(tree_outline(c.document, schema), expected);
    }
}

std::string nested_laughs()
{
    std::string laughs = "<?xml version=\"1.0\"?>\n<!DOCTYPE lolz [<!ENTITY lol0 \"lol\">";
    for (int level = 1; level <= 9; ++level) {
        laughs += "<!ENTITY lol" + std::to_string(level) + " \"";
        for (int k = 0; k < 10; ++k) laughs += "&lol" + std::to_string(level - 1) + ";";
        laughs += "\">";
    }
    return laughs + "]>\n<lolz>&lol9;</lolz>";
}

INSTANTIATE_TEST_SUITE_P(documents, xml_tree_same_as_dom, ::testing::Values(
    same_as_dom_case{"nested_elements_and_attributes",
        "<r a=\"1\" b=\"two &amp; &quot;three&quot;\"><x name=\"n\"><y/></x><x id=\"i\">t</x></r>", false},
    same_as_dom_case{"mixed_content_and_comments",
        "<r>lead<a>x<!--c-->y</a>mid<?pi data?>tail<b/><![CDATA[<raw>&]]></r>", false},
    same_as_dom_case{"blanks_kept_without_a_schema", "<r>\n  <a> spaced </a>\n</r>", false},
    same_as_dom_case{"blanks_dropped_where_the_schema_allows_none",
        "<sample xmlns=\"urn:pelarn:test-sample\">\n  <item name=\"a\">1</item>\n  <!-- note -->\n"
        "  <item name=\"b\">2</item>\n</sample>", true},
    same_as_dom_case{"prefixed_namespace",
        "<p:sample xmlns:p=\"urn:pelarn:test-sample\"><p:item name=\"a\">7</p:item></p:sample>", true},
    same_as_dom_case{"utf8_and_character_references",
        "<r name=\"k\xc3\xa9y\">\xe6\x97\xa5\xe6\x9c\xac \xf0\x9f\x8e\xa8 &#x1F3A8; &#233; &lt;&gt;\r\nline</r>", false},
    same_as_dom_case{"internal_entity", "<!DOCTYPE r [<!ENTITY who \"harmless\">]><r>&who;</r>", false},
    same_as_dom_case{"invalid_against_the_schema",
        "<sample xmlns=\"urn:pelarn:test-sample\"><item name=\"a\">one</item></sample>", true},
    same_as_dom_case{"unknown_namespace", "<sample xmlns=\"urn:elsewhere\"/>", true},
    same_as_dom_case{"unsupported_xml_version", "<?xml version=\"1.@\"?>\n<r>x</r>", false},
    same_as_dom_case{"xml_version_1_1", "<?xml version=\"1.1\"?>\n<r>x</r>", false},
    same_as_dom_case{"not_well_formed", "<root>\n  <item></root>", false},
    same_as_dom_case{"empty", "", false},
    same_as_dom_case{"truncated", "<root><a>", false},
    same_as_dom_case{"external_entity",
        "<!DOCTYPE r [<!ENTITY x SYSTEM \"file:///etc/hostname\">]><r>&x;</r>", false},
    same_as_dom_case{"external_dtd", "<!DOCTYPE r [<!ENTITY % p SYSTEM \"file:///etc/hostname\"> %p;]><r/>", false},
    same_as_dom_case{"entity_expansion", nested_laughs(), false}),
    [](const ::testing::TestParamInfo<same_as_dom_case>& info) { return std::string(info.param.label); });

// Elements `levels` deep, in a namespace as the program's files are, each start tag
// on a line of its own: the root on line 1, the element at depth d on line d. An
// empty element beside the nest ends without an end tag of its own.
std::string nested(std::size_t levels)
{
    std::string bytes = "<r xmlns=\"urn:a\"><e/>";
    for (std::size_t i = 1; i < levels; ++i) bytes += "\n<a>";
    for (std::size_t i = 1; i < levels; ++i) bytes += "</a>";
    return bytes + "</r>";
}

// Every reader reads elements nested as deep as the limit and refuses the first one
// past it, with its line; a hostile nest far past it is refused there just the same,
// before its depth costs the reader the square of it.
TEST(xml_readers, refuse_the_first_element_nested_past_the_limit_with_its_line)
{
    const std::vector<std::pair<const char*, std::function<void(const std::string&)>>> readers = {
        {"dom", [](const std::string& b) { xml_document::read_memory(b, "deep.xml"); }},
        {"dom_without_namespaces",
         [](const std::string& b) { xml_document::read_memory(b, "deep.xml", nullptr, xml_document::namespaces::off); }},
        {"tree", [](const std::string& b) { xml_tree::read_memory(b, "deep.xml", nullptr); }},
    };
    const std::string refusal = "\"deep.xml\" at line " + std::to_string(xml_max_depth + 1) +
                                ", column 4: elements nested deeper than " + std::to_string(xml_max_depth) + " levels";
    for (const auto& [label, read] : readers) {
        SCOPED_TRACE(label);
        EXPECT_EQ(error_of([&] { read(nested(xml_max_depth)); }), "");
        EXPECT_THAT(error_of([&] { read(nested(xml_max_depth + 1)); }), HasSubstr(refusal));
        EXPECT_THAT(error_of([&] { read(nested(20000)); }), HasSubstr(refusal));
    }
}

TEST(xml_tree, tells_a_document_type_and_the_root_namespace)
{
    const xml_tree with = xml_tree::read_memory("<!DOCTYPE r [<!ENTITY e \"x\">]><r xmlns=\"urn:a\"/>", "a.xml", nullptr);
    EXPECT_TRUE(with.has_doctype());
    EXPECT_EQ(with.root_namespace(), "urn:a");
    const xml_tree without = xml_tree::read_memory("<r/>", "b.xml", nullptr);
    EXPECT_FALSE(without.has_doctype());
    EXPECT_EQ(without.root_namespace(), "");
    EXPECT_EQ(without.find_name("nowhere"), xml_tree::none);
    EXPECT_EQ(without.attribute(xml_tree::root(), "absent"), "");
}

TEST(xml_tree, whole_text_gathers_every_descendant_in_order)
{
    const xml_tree tree = xml_tree::read_memory("<r>a<b>b<!--x-->c<d>d</d></b>e<?p i?>f</r>", "t.xml", nullptr);
    EXPECT_EQ(tree.text(xml_tree::root()), "abcdef");
    EXPECT_EQ(tree.own_text(xml_tree::root()), "a");
}

// Texts fill blocks of a megabyte; one that does not fit moves on, and a text
// larger than a block grows a block of its own. None may lose or mix a byte.
TEST(xml_tree, texts_of_every_size_survive_block_boundaries)
{
    std::vector<std::string> texts;
    for (int i = 0; i < 3000; ++i) texts.push_back(std::string(700 + i % 13, static_cast<char>('a' + i % 26)));
    std::string big;
    for (int i = 0; i < 3 * 1024 * 1024; ++i) big += static_cast<char>('A' + i % 23);
    texts.insert(texts.begin() + 1500, big);
    std::string bytes = "<r>";
    for (const std::string& t : texts) bytes += "<i n=\"" + t.substr(0, 5) + "\">" + t + "</i>";
    bytes += "</r>";

    const xml_tree tree = xml_tree::read_memory(bytes, "big.xml", nullptr);
    std::size_t k = 0;
    for (xml_tree::index c = tree.first_child(xml_tree::root()); c != xml_tree::none; c = tree.next_sibling(c), ++k) {
        ASSERT_LT(k, texts.size());
        ASSERT_EQ(tree.own_text(c), texts[k]) << k;
        ASSERT_EQ(tree.attribute(c, "n"), texts[k].substr(0, 5)) << k;
    }
    EXPECT_EQ(k, texts.size());
}

// Nodes and attributes fill blocks of 65,536 entries; a tree moved elsewhere keeps
// every block in place.
TEST(xml_tree, nodes_and_attributes_past_their_first_block_keep_their_places)
{
    constexpr int items = 70000;
    std::string bytes = "<r>";
    for (int i = 0; i < items; ++i) bytes += "<i n=\"" + std::to_string(i) + "\" m=\"x\">" + std::to_string(i * 7) + "</i>";
    bytes += "</r>";
    xml_tree read = xml_tree::read_memory(bytes, "many.xml", nullptr);
    const xml_tree tree = std::move(read);
    ASSERT_EQ(tree.size(), static_cast<std::size_t>(items) + 1);
    int k = 0;
    for (xml_tree::index c = tree.first_child(xml_tree::root()); c != xml_tree::none; c = tree.next_sibling(c), ++k) {
        ASSERT_EQ(tree.attribute(c, "n"), std::to_string(k)) << k;
        ASSERT_EQ(tree.attribute(c, "m"), "x") << k;
        ASSERT_EQ(tree.own_text(c), std::to_string(k * 7)) << k;
    }
    EXPECT_EQ(k, items);
}

// A tree of a few megabytes is held on huge pages from its first node and text on,
// in a mapping of its own rather than in the heap: read into the heap's first blocks
// on ordinary pages, a tree of this size paid a page fault per 4 KiB. Smaller
// trees stay in the heap.
TEST(xml_tree, a_tree_of_megabytes_is_held_on_huge_pages_from_its_first_block)
{
    if (!std::ifstream("/sys/kernel/mm/transparent_hugepage/enabled"))
        GTEST_SKIP() << "the system offers no huge pages";
    if (!test::c_library_heap_in_use())
        GTEST_SKIP() << "the C library's heap is not in use here";
    const auto document = [](int items) {
        std::string bytes = "<r>";
        for (int i = 0; i < items; ++i)
            bytes += "<item name=\"p" + std::to_string(i) + "\">" + std::to_string(i * 7) + " 1 0 0</item>\n";
        return bytes + "</r>";
    };
    const std::string large = document(120000);
    ASSERT_GT(large.size(), std::size_t(4) << 20);
    const xml_tree tree = xml_tree::read_memory(large, "large.xml", nullptr);
    const xml_tree::index first = tree.first_child(xml_tree::root());
    ASSERT_EQ(tree.own_text(first), "0 1 0 0");
    for (const std::string_view text : {tree.own_text(first), tree.attribute(first, "name")}) {
        const test::memory_mapping mapping = test::mapping_holding(text.data());
        EXPECT_TRUE(mapping.has_flag("hg")) << mapping.header << "\n" << mapping.flags;
        EXPECT_THAT(mapping.header, ::testing::Not(HasSubstr("[heap]"))) << mapping.header;
    }

    const xml_tree small = xml_tree::read_memory(document(100), "small.xml", nullptr);
    EXPECT_THAT(test::mapping_holding(small.own_text(small.first_child(xml_tree::root())).data()).header,
                HasSubstr("[heap]"));
}

// Trees of megabytes, each in storage of its own: one assigned over another gives
// back the other's storage and keeps its own, whole.
TEST(xml_tree, a_large_tree_assigned_over_another_keeps_every_text)
{
    const auto document = [](char letter) {
        std::string bytes = "<r>";
        for (int i = 0; i < 100000; ++i)
            bytes += "<i n=\"" + std::to_string(i) + "\">" + std::string(20, letter) + "</i>";
        return bytes + "</r>";
    };
    xml_tree tree = xml_tree::read_memory(document('a'), "a.xml", nullptr);
    tree = xml_tree::read_memory(document('b'), "b.xml", nullptr);
    int k = 0;
    for (xml_tree::index c = tree.first_child(xml_tree::root()); c != xml_tree::none; c = tree.next_sibling(c), ++k) {
        ASSERT_EQ(tree.own_text(c), std::string(20, 'b')) << k;
        ASSERT_EQ(tree.attribute(c, "n"), std::to_string(k)) << k;
    }
    EXPECT_EQ(k, 100000);
}

// A reader done with a large part of a tree (a mesh's lists) gives its memory back
// while it still reads the rest: the element then has no children, and everything
// around it reads as before, also where the element is a last child.
TEST(xml_tree, released_children_give_their_memory_back_and_the_rest_reads_as_before)
{
    constexpr int items = 100000;
    const auto list = [](const char* name, char letter) {
        std::string bytes = "<l name=\"" + std::string(name) + "\">lead";
        for (int i = 0; i < items; ++i)
            bytes += "<i a=\"" + std::to_string(i) + "\">" + std::to_string(i * 7) + std::string(12, letter) + "</i>";
        return bytes + "</l>";
    };
    const std::string bytes =
        "<r>" + list("first", 'a') + "<k name=\"kept\" a=\"1\">kept<m b=\"2\">inner</m>tail</k>" + list("last", 'b') + "</r>";
    xml_tree tree = xml_tree::read_memory(bytes, "lists.xml", nullptr);
    const xml_tree::index first = tree.first_child(xml_tree::root());
    const xml_tree::index last = tree.next_sibling(tree.next_sibling(first));
    ASSERT_EQ(tree.next_sibling(last), xml_tree::none);
    const auto resident = [] {
        std::size_t bytes = 0;
        for (const test::memory_mapping& m : test::memory_mappings()) bytes += m.resident_bytes;
        return bytes;
    };
    const std::size_t before = resident();

    tree.release_children(first);
    tree.release_children(last);

    const std::size_t after = resident();
    std::string outline;
    outline_tree(tree, xml_tree::root(), outline);
    EXPECT_EQ(outline, "<r><l name=[first]>{lead}</><k name=[kept] a=[1]>{kept}<m b=[2]>{inner}</>{tail}</>"
                       "<l name=[last]>{lead}</></>");
    // The items hold a node (24 bytes), an attribute entry (16) and about 23 bytes
    // of texts each, 12 MB in all: most of it goes (a kept list keeps all).
    const std::size_t held = std::size_t(2) * items * (24 + 16 + 23);
    EXPECT_GT(before, after + held / 2) << before << " " << after;
}

TEST(xml_tree, a_missing_file_is_an_error_naming_it)
{
    const std::string path = test::make_temp_dir("pelarn_xml_tree_") + "/absent.xml";
    EXPECT_THAT(error_of([&] { xml_tree::read_file(path, nullptr); }), HasSubstr(path));
    std::filesystem::remove_all(std::filesystem::path(path).parent_path());
}

} // namespace
} // namespace pelarn
