#include "util/xml_write_tree.h"

#include "util/xml_document.h"

#include "support/test_helpers.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <vector>

#include <gtest/gtest.h>
#include <xercesc/dom/DOM.hpp>

namespace pelarn {
namespace {

// Builds one document in both writers at once, so that their bytes can be compared.
class twin_documents {
public:
    twin_documents() : dom_("urn:pelarn:twin", "root"), tree_("urn:pelarn:twin", "root") {}

    struct twin {
        xercesc::DOMElement* dom;
        xml_write_tree::index tree;
    };
    twin root() { return {&dom_.root(), xml_write_tree::root()}; }
    twin add(const twin& parent, const std::string& name)
    {
        return {&append_element(*parent.dom, name), tree_.append_element(parent.tree, name)};
    }
    void attribute(const twin& e, const std::string& name, const std::string& value)
    {
        set_attribute(*e.dom, name, value);
        tree_.set_attribute(e.tree, name, value);
    }
    void text(const twin& e, const std::string& value)
    {
        set_text(*e.dom, value);
        tree_.set_text(e.tree, value);
    }

    xml_document dom_;
    xml_write_tree tree_;
};

// Texts that the library's pretty printer treats each in its own way.
const std::vector<std::string> tricky_texts = {
    "", "plain", "t<>&\"'\t\n\r y", "]]> x", "  ", "\t", "      ", "\n", " \n ", "\n  ", "\n   ", "\n     ",
    "\n        ", "    \n", "\r", "\r\r ", "\r\n  ", "\n\t\t\t\t", "\n \t \t", "a\n  ", "\n\n",
    "\xe6\x97\xa5\xe6\x9c\xac \xf0\x9f\x8e\xa8", "\xef\xbf\xbd kept", "\x7f"};

TEST(xml_write_tree, writes_the_bytes_of_the_library_pretty_printer)
{
    twin_documents twins;
    const auto root = twins.root();
    twins.attribute(root, "version", "1.2");
    // Each text in a leaf followed by a sibling, and as the last child of a parent.
    for (const std::string& text : tricky_texts) {
        const auto p = twins.add(root, "p");
        const auto q = twins.add(p, "q");
        twins.text(twins.add(q, "x"), text);
        twins.add(q, "y");
        const auto z = twins.add(p, "z");
        twins.attribute(z, "name", text);
        twins.text(z, text);
    }
    // Attributes come out in the order of their names; setting one again replaces it.
    const auto n = twins.add(root, "n");
    twins.attribute(n, "name", "first");
    twins.attribute(n, "classname", "c");
    twins.attribute(n, "id", "id7");
    twins.attribute(n, "name", "second");
    // Deep nesting, empty elements, and an element whose text is empty.
    auto deep = twins.add(root, "d");
    for (int i = 0; i < 12; ++i) deep = twins.add(deep, "d");
    twins.text(deep, "bottom");
    twins.add(root, "empty");
    twins.text(twins.add(root, "empty-text"), "");

    EXPECT_EQ(twins.tree_.to_bytes(), twins.dom_.to_bytes());
}

TEST(xml_write_tree, a_document_without_namespace_and_without_children)
{
    EXPECT_EQ(xml_write_tree("", "alone").to_bytes(), xml_document("", "alone").to_bytes());
}

TEST(xml_write_tree, a_root_that_holds_only_text)
{
    for (const std::string& text : tricky_texts) {
        xml_document dom("", "r");
        set_text(dom.root(), text);
        xml_write_tree tree("", "r");
        tree.set_text(xml_write_tree::root(), text);
        EXPECT_EQ(tree.to_bytes(), dom.to_bytes()) << "text \"" << text << "\"";
    }
}

TEST(xml_write_tree, refuses_text_that_xml_cannot_carry_as_the_library_does)
{
    for (const std::string& bad : {std::string("\xef\xbf\xbe"), std::string("\xef\xbf\xbf")}) {
        xml_document dom("", "root");
        set_text(dom.root(), bad);
        EXPECT_THROW(dom.to_bytes(), std::runtime_error);
        xml_write_tree tree("", "root");
        tree.set_text(xml_write_tree::root(), bad);
        EXPECT_THROW(tree.to_bytes(), std::runtime_error);
        xml_write_tree in_attribute("", "root");
        in_attribute.set_attribute(xml_write_tree::root(), "name", bad);
        EXPECT_THROW(in_attribute.to_bytes(), std::runtime_error);
    }
}

// A writer asks after each part it adds whether the tree still carries every text,
// to name the part that does not: an attribute counts as an element's text does.
TEST(xml_write_tree, tells_a_text_no_xml_can_carry_in_an_attribute_or_an_element)
{
    for (const std::string& bad : {std::string("a\0b", 3), std::string("\xef\xbf\xbe"), std::string("x\xef\xbf\xbf")}) {
        SCOPED_TRACE(testing::PrintToString(bad));
        xml_write_tree in_attribute("", "root");
        in_attribute.set_attribute(xml_write_tree::root(), "name", "fine \x07");
        EXPECT_TRUE(in_attribute.carries_every_text());
        in_attribute.set_attribute(xml_write_tree::root(), "other", bad);
        EXPECT_FALSE(in_attribute.carries_every_text());
        xml_write_tree in_text("", "root");
        in_text.set_text(in_text.append_element(xml_write_tree::root(), "e"), bad);
        EXPECT_FALSE(in_text.carries_every_text());
    }
}

// Names from other programs may hold control characters, which only XML 1.1 can
// carry (as references): such a document is written as 1.1 and reads back the same.
TEST(xml_write_tree, control_characters_are_written_as_xml_1_1_references_and_read_back)
{
    const std::string name = "bell\x07 tab\t escape\x1b c1\xc2\x85\xc2\x9f line\xe2\x80\xa8 end";
    xml_write_tree tree("", "root");
    tree.set_attribute(xml_write_tree::root(), "name", name);
    const xml_write_tree::index child = tree.append_element(xml_write_tree::root(), "child");
    tree.set_text(child, name);
    const std::string bytes = tree.to_bytes();
    EXPECT_EQ(bytes.rfind("<?xml version=\"1.1\"", 0), 0u) << bytes;
    EXPECT_NE(bytes.find("&#x7;"), std::string::npos) << bytes;
    const xml_document read = xml_document::read_memory(bytes, "names");
    EXPECT_EQ(attribute_of(read.root(), "name"), name);
    EXPECT_EQ(text_of(*child_elements(read.root()).at(0)), name);

    // Without such characters the file stays XML 1.0.
    xml_write_tree plain("", "root");
    plain.set_text(xml_write_tree::root(), "plain");
    EXPECT_EQ(plain.to_bytes().rfind("<?xml version=\"1.0\"", 0), 0u);
}

// The library's writer would cut a text at a NUL without a word; a document that
// holds one fails to save instead, and the old file stays.
TEST(xml_write_tree, refuses_a_nul_instead_of_cutting_the_text_there)
{
    xml_write_tree tree("", "root");
    tree.set_text(xml_write_tree::root(), std::string("before\0after", 12));
    EXPECT_THROW(tree.to_bytes(), std::runtime_error);
}

// Where the library writes U+FFFD for bytes that are no UTF-8, and so a text that
// reads back as another, the tree refuses them, and says so before it is written.
TEST(xml_write_tree, refuses_bytes_that_are_no_utf8_where_the_library_writes_another_text)
{
    for (const std::string& bad : {std::string("caf\xe9"), std::string("bad \xff\xfe bytes"), std::string("cut \xc3"),
                                   std::string("\xc0\xaf overlong"), std::string("\xed\xa0\x80 surrogate")}) {
        SCOPED_TRACE(testing::PrintToString(bad));
        xml_write_tree tree("", "root");
        tree.set_text(xml_write_tree::root(), bad);
        EXPECT_FALSE(tree.carries_every_text());
        EXPECT_THROW(tree.to_bytes(), std::runtime_error);
        xml_write_tree in_attribute("", "root");
        in_attribute.set_attribute(xml_write_tree::root(), "name", bad);
        EXPECT_FALSE(in_attribute.carries_every_text());
        EXPECT_THROW(in_attribute.to_bytes(), std::runtime_error);
    }
    xml_write_tree good("", "root");
    good.set_text(xml_write_tree::root(), "\xef\xbf\xbd \xf0\x9f\x8e\xa8 caf\xc3\xa9");
    EXPECT_TRUE(good.carries_every_text());
    EXPECT_NO_THROW(good.to_bytes());
}

// Over a megabyte the bytes go to the file in pieces; none may be lost or repeated.
TEST(xml_write_tree, a_large_document_is_written_whole_and_replaces_the_file)
{
    const std::string folder = test::make_temp_dir("pelarn_xml_write_tree_");
    const std::string path = folder + "/big.xml";
    std::ofstream(path) << "old";
    twin_documents twins;
    const auto list = twins.add(twins.root(), "list");
    for (int i = 0; i < 60000; ++i) twins.text(twins.add(list, "item"), std::to_string(i * 7919) + " & more");
    twins.tree_.write_file(path);
    std::stringstream written;
    written << std::ifstream(path).rdbuf();
    EXPECT_EQ(written.str(), twins.dom_.to_bytes());
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), std::filesystem::directory_iterator()), 1);
    std::filesystem::remove_all(folder);
}

TEST(xml_write_tree, an_element_holds_either_text_or_elements)
{
    xml_write_tree tree("", "root");
    const auto leaf = tree.append_element(xml_write_tree::root(), "leaf");
    tree.set_text(leaf, "t");
    EXPECT_THROW(tree.append_element(leaf, "child"), std::logic_error);
    EXPECT_THROW(tree.set_text(xml_write_tree::root(), "t"), std::logic_error);
}

} // namespace
} // namespace pelarn
