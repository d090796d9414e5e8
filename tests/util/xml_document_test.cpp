/*
 * Checks reading, writing and schema validation of XML through xml_document, and the UTF-8 to
 * UTF-16 conversion beneath it. Documents are built in memory or in a temporary folder, passed
 * through the reader or writer, and compared by text, name, attribute or error message. Refusals
 * mostly go through read_error, which turns a thrown runtime_error into a string, so that an empty
 * string means the input was read. The two tables of cases run one test body per row, and the
 * sample schema at the top is shared by the validation tests.
 */
#include "util/xml_document.h"
#include "util/xml_initializer.h"
#include "util/xml_string.h"

#include "support/test_helpers.h"

#include <filesystem>
#include <fstream>
#include <ostream>
#include <stdexcept>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <xercesc/dom/DOM.hpp>

namespace pelarn {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

const std::string sample_namespace = "urn:pelarn:test-sample";
// Must stay below sample_namespace: objects in one source file are initialised in the order of
// their definition, and this one reads that string.
const xml_schema sample_schema{sample_namespace, PELARN_TEST_DATA_DIR "/util/sample.xsd"};

// The message of the runtime_error that reading `bytes` raises; empty when it reads.
std::string read_error(const std::string& bytes, const xml_schema* schema = nullptr)
{
    try {
        xml_document::read_memory(bytes, "input.xml", schema);
        return "";
    } catch (const std::runtime_error& e) {
        // Only runtime_error is turned into a message; an exception of another type leaves this
        // helper and fails the calling test.
        return test::message_of(e);
    }
}

// Gives each test a folder of its own, made before the body and removed with its contents
// afterwards, so files written by one test cannot be seen by the next.
class xml_document_files : public ::testing::Test {
protected:
    void SetUp() override { folder_ = test::make_temp_dir("pelarn_xml_"); }
    void TearDown() override { fs::remove_all(folder_); }
    std::string path(const std::string& name) const { return folder_ + "/" + name; }

    std::string folder_;
};

TEST_F(xml_document_files, written_document_reads_back_with_every_text_intact)
{
    // Holds what a round trip loses most easily: outer blanks, markup characters, three- and
    // four-byte UTF-8 and a carriage return. An XML parser turns a literal \r\n into \n, so the \r
    // survives only if it is written as a character reference.
    const std::string tricky = "  lead and trail  <&>\"' \xe6\x97\xa5\xe6\x9c\xac \xf0\x9f\x8e\xa8\r\n\tline two";
    xml_document written(sample_namespace, "sample");
    xercesc::DOMElement& item = append_element(written.root(), "item");
    set_attribute(item, "name", "k\xc3\xa9y \"quoted\"");
    set_text(item, tricky);
    append_element(append_element(written.root(), "group"), "leaf");
    written.write_file(path("out.xml"));

    const xml_document read = xml_document::read_file(path("out.xml"));
    EXPECT_EQ(local_name_of(read.root()), "sample");
    EXPECT_EQ(to_utf8(read.root().getNamespaceURI()), sample_namespace);
    const auto children = child_elements(read.root());
    ASSERT_EQ(children.size(), 2u);
    EXPECT_EQ(attribute_of(*children[0], "name"), "k\xc3\xa9y \"quoted\"");
    EXPECT_EQ(text_of(*children[0]), tricky);
    // append_element was given no namespace, so this shows that a child ends up in that of its
    // parent.
    EXPECT_EQ(to_utf8(children[0]->getNamespaceURI()), sample_namespace);
    // An absent attribute reads as an empty string, so attribute_of alone cannot tell it from one
    // that is present but empty.
    EXPECT_EQ(attribute_of(*children[0], "absent"), "");
    EXPECT_EQ(local_name_of(*child_elements(*children[1]).at(0)), "leaf");
}

TEST(xml_document, is_written_as_pretty_printed_utf8_with_a_declaration)
{
    xml_document document("urn:pelarn:test-sample", "sample");
    set_text(append_element(append_element(document.root(), "group"), "leaf"), "x");
    const std::string bytes = document.to_bytes();
    EXPECT_THAT(bytes, ::testing::StartsWith("<?xml version=\"1.0\" encoding=\"UTF-8\""));
    // The match is exact in its blanks: two spaces per level, and xmlns on the root alone although
    // the children share its namespace.
    EXPECT_THAT(bytes, HasSubstr("\n<sample xmlns=\"urn:pelarn:test-sample\">\n"
                                 "  <group>\n"
                                 "    <leaf>x</leaf>\n"
                                 "  </group>\n"
                                 "</sample>"));
}

TEST(xml_document, text_that_xml_cannot_carry_is_refused_on_writing)
{
    xml_document document("", "root");
    // Setting the text succeeds; the control character is refused only when the bytes are made.
    set_text(document.root(), "bell\x07");
    EXPECT_THROW(document.to_bytes(), std::runtime_error);
}

TEST(xml_document, namespace_processing_can_be_left_off_for_formats_without_namespaces)
{
    // An unbound prefix is an error only where names are namespace-aware.
    const std::string bytes = "<a:root><b:child/></a:root>";
    EXPECT_THAT(read_error(bytes), HasSubstr("input.xml"));
    const xml_document plain = xml_document::read_memory(bytes, "input.xml", nullptr, xml_document::namespaces::off);
    EXPECT_EQ(to_utf8(plain.root().getTagName()), "a:root");
    EXPECT_EQ(child_elements(plain.root()).size(), 1u);
}

TEST(xml_document, malformed_input_names_source_line_and_column)
{
    EXPECT_THAT(read_error("<root>\n  <item></root>"), HasSubstr("\"input.xml\" at line 2, column 11: expected end of tag"));
    EXPECT_THAT(read_error(""), HasSubstr("\"input.xml\""));
    EXPECT_THAT(read_error("<root>"), HasSubstr("\"input.xml\" at line 1"));
}

TEST_F(xml_document_files, a_missing_file_is_a_runtime_error_naming_it)
{
    try {
        xml_document::read_file(path("absent.xml"));
        // Without this the test would pass when the read throws nothing.
        FAIL() << "no exception";
    } catch (const std::runtime_error& e) {
        EXPECT_THAT(test::message_of(e), HasSubstr(path("absent.xml")));
    }
}

// Hostile documents: nothing outside the document may be read, and entity
// expansion stays bounded.
TEST_F(xml_document_files, an_external_entity_is_never_read)
{
    // The temporary stream closes at the end of this statement, so the text is on disk before the
    // reader runs.
    std::ofstream(path("secret.txt")) << "SECRET";
    // The bare name is relative: it can lead to the file only through the source name, which is
    // why the document is read as hostile.xml in the same folder.
    for (const std::string& uri : {"file://" + path("secret.txt"), path("secret.txt"), std::string("secret.txt")}) {
        const std::string hostile = "<?xml version=\"1.0\"?>\n<!DOCTYPE root [<!ENTITY x SYSTEM \"" + uri
            + "\">]>\n<root>&x;</root>";
        // Stays empty when the read throws, so the last check holds for both accepted outcomes: a
        // refusal, or a text without the file's content.
        std::string text;
        try {
            text = text_of(xml_document::read_memory(hostile, path("hostile.xml")).root());
        } catch (const std::runtime_error& e) {
            EXPECT_THAT(test::message_of(e), HasSubstr("external entity")) << uri;
        }
        EXPECT_THAT(text, ::testing::Not(HasSubstr("SECRET"))) << uri;
    }
}

TEST_F(xml_document_files, an_external_dtd_is_never_loaded)
{
    // Were this file read, its garbage would be a fatal error.
    std::ofstream(path("evil.dtd")) << "<!ENTITY % p SYSTEM \"x\"> <<< not a DTD";
    const std::string outer = "<!DOCTYPE root SYSTEM \"file://" + path("evil.dtd") + "\">\n<root>ok</root>";
    EXPECT_EQ(text_of(xml_document::read_memory(outer, "outer.xml").root()), "ok");
    // An external subset named in the DOCTYPE is passed over and the document still reads, whereas
    // a reference to an external parameter entity is refused.
    const std::string parameter = "<!DOCTYPE root [<!ENTITY % p SYSTEM \"file://" + path("evil.dtd")
        + "\"> %p;]>\n<root>ok</root>";
    EXPECT_THAT(read_error(parameter), HasSubstr("external entity"));
}

TEST(xml_document, entity_expansion_is_bounded)
{
    std::string laughs = "<?xml version=\"1.0\"?>\n<!DOCTYPE lolz [<!ENTITY lol0 \"lol\">";
    // Each level refers ten times to the one below: lol1 stands for 10 copies of "lol", lol9 for
    // 10^9, about 3 GB of text from a short document.
    for (int level = 1; level <= 9; ++level) {
        laughs += "<!ENTITY lol" + std::to_string(level) + " \"";
        for (int k = 0; k < 10; ++k) laughs += "&lol" + std::to_string(level - 1) + ";";
        laughs += "\">";
    }
    laughs += "]>\n<lolz>&lol9;</lolz>";
    EXPECT_THAT(read_error(laughs), HasSubstr("entity expansions"));
}

TEST(xml_document, predefined_entities_are_not_counted_as_expansions)
{
    std::string many = "<root>";
    // Two references per round, each giving one character: 5000 rounds make the 10000 characters
    // expected below.
    for (int i = 0; i < 5000; ++i) many += "&amp;&lt;";
    many += "</root>";
    EXPECT_EQ(text_of(xml_document::read_memory(many, "many.xml").root()).size(), 10000u);
}

struct validation_case {
    const char* label;
    std::string document;
    bool valid;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of the
// type; failures then show the label.
void PrintTo(const validation_case& c, std::ostream* os) { *os << c.label; }

class xml_validation : public ::testing::TestWithParam<validation_case> {};

TEST_P(xml_validation, applies_the_schema_of_the_root_namespace)
{
    const std::string error = read_error(GetParam().document, &sample_schema);
    if (GetParam().valid) {
        EXPECT_EQ(error, "");
    } else {
        EXPECT_THAT(error, HasSubstr("\"input.xml\" at line "));
    }
}

// The last two rows matter as much as the broken ones: a root outside the schema's namespace is
// refused, not accepted unchecked.
INSTANTIATE_TEST_SUITE_P(documents, xml_validation, ::testing::Values(
    validation_case{"valid",
        "<sample xmlns=\"urn:pelarn:test-sample\"><item name=\"a\">1</item><item name=\"b\">-2</item></sample>", true},
    validation_case{"empty_root", "<sample xmlns=\"urn:pelarn:test-sample\"/>", true},
    validation_case{"letters_for_int",
        "<sample xmlns=\"urn:pelarn:test-sample\"><item name=\"a\">one</item></sample>", false},
    validation_case{"missing_required_attribute",
        "<sample xmlns=\"urn:pelarn:test-sample\"><item>1</item></sample>", false},
    validation_case{"unknown_element",
        "<sample xmlns=\"urn:pelarn:test-sample\"><other/></sample>", false},
    validation_case{"no_namespace", "<sample><item name=\"a\">1</item></sample>", false},
    validation_case{"other_namespace", "<sample xmlns=\"urn:elsewhere\"/>", false}));

TEST(xml_validation, happens_only_when_a_schema_is_given)
{
    // The same document is refused as unknown_element above; here no schema is passed.
    EXPECT_EQ(read_error("<sample xmlns=\"urn:pelarn:test-sample\"><other/></sample>"), "");
}

TEST(xml_validation, a_missing_schema_file_is_reported)
{
    // The document itself is valid under the sample schema, so the error can come only from the
    // schema's path.
    const xml_schema missing{sample_namespace, "/nonexistent/sample.xsd"};
    EXPECT_THAT(read_error("<sample xmlns=\"urn:pelarn:test-sample\"/>", &missing),
                HasSubstr("/nonexistent/sample.xsd"));
}

TEST(xml_initializer, nests_inside_an_initialised_library)
{
    {
        xml_initializer nested;
        EXPECT_EQ(text_of(xml_document::read_memory("<a>x</a>", "a.xml").root()), "x");
    }
    // The outer initialisation still holds after the nested one ended.
    EXPECT_EQ(text_of(xml_document::read_memory("<a>y</a>", "a.xml").root()), "y");
}

struct utf8_case {
    const char* label;
    std::string in;
    std::string out;
};

void PrintTo(const utf8_case& c, std::ostream* os) { *os << c.label; }

class xml_string_round_trip : public ::testing::TestWithParam<utf8_case> {};

TEST_P(xml_string_round_trip, converts_through_utf16)
{
    // The temporary xml_string lives until the whole expression ends, so the pointer from c_str()
    // is still valid while to_utf8 reads it.
    EXPECT_EQ(to_utf8(xml_string(GetParam().in).c_str()), GetParam().out);
}

// In the malformed rows each undecodable byte becomes one U+FFFD (ef bf bd): c0 af gives two, the
// cut e6 97 gives two, and e9 gives one while the "!" after it is kept.
INSTANTIATE_TEST_SUITE_P(texts, xml_string_round_trip, ::testing::Values(
    utf8_case{"empty", "", ""},
    utf8_case{"ascii", "color.back_ground", "color.back_ground"},
    utf8_case{"two_and_three_bytes", "\xc3\xa9\xe6\x97\xa5", "\xc3\xa9\xe6\x97\xa5"},
    utf8_case{"outside_the_basic_plane", "\xf0\x9f\x8e\xa8", "\xf0\x9f\x8e\xa8"},
    utf8_case{"stray_byte", "caf\xe9!", "caf\xef\xbf\xbd!"},
    utf8_case{"overlong_slash", "\xc0\xaf", "\xef\xbf\xbd\xef\xbf\xbd"},
    utf8_case{"cut_sequence", "a\xe6\x97", "a\xef\xbf\xbd\xef\xbf\xbd"}));

TEST(xml_string, counts_characters_outside_the_basic_plane_as_surrogate_pairs)
{
    // U+1F3A8 takes four bytes in UTF-8 and the two units D83C DFA8 in UTF-16.
    EXPECT_EQ(xml_string("\xf0\x9f\x8e\xa8").str().size(), 2u);
    EXPECT_EQ(to_utf8(nullptr), "");
}

TEST(xml_string, tells_which_texts_xml_can_carry)
{
    EXPECT_TRUE(is_xml_text("tab\tline\nreturn\r \xe6\x97\xa5"));
    EXPECT_FALSE(is_xml_text("bell\x07"));
    // The explicit length keeps the NUL; built from the literal alone, the string would end before
    // it and pass as valid text.
    EXPECT_FALSE(is_xml_text(std::string("nul\0", 4)));
    EXPECT_FALSE(is_xml_text("\xef\xbf\xbf"));  // U+FFFF
}

} // namespace
} // namespace pelarn
