/*
 * Holds the native document reader to two measures. Small documents kept as strings are written to
 * a temporary directory, read by parsed_native_document and validated by the external xmllint
 * tool; the two verdicts must agree, and the expected part of a message pins down why a file was
 * refused. A second test parses from memory and looks up ids, expecting the position of the object
 * in the file, or -1 for an id it does not hold. Cases share no files, since each one gets its own
 * directory.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

#include "io/parsed_native_document.h"
#include "io/pelarn_file_handler.h"
#include "support/test_helpers.h"

namespace pelarn::test {
namespace {

namespace fs = std::filesystem;

// Handed to the reader with each document. The test texts spell the same URI out literally, so the
// two have to change together.
const std::string native_namespace = pelarn_file_handler::namespace_uri;

// Wraps content in the prolog and a root element that makes the native namespace the default one,
// so the cases can write element names without a prefix. Content may be several sibling elements.
std::string native_text(const std::string& content)
{
    return "<?xml version=\"1.0\"?>\n<pelarn-document xmlns=\"urn:pelarn:document\" version=\"0.3.5\">\n" + content +
           "\n</pelarn-document>\n";
}

// Whether the shipped schema accepts the file, asked of a validator that is not ours.
bool xsd_accepts(const std::string& path)
{
    // The directory and the file name are joined without a separator, so the macro has to end in a
    // slash. The quotes keep a path with blanks in one argument, and the output is dropped because
    // the exit status is all that counts.
    const std::string command = "xmllint --noout --schema " + std::string(PELARN_SOURCE_RESOURCE_DIR) +
                                "pelarn.xsd '" + path + "' >/dev/null 2>&1";
    // Any status but 0 counts as a refusal. That includes xmllint not being installed, in which
    // case the files the reader accepts show up as disagreements.
    return std::system(command.c_str()) == 0;
}

// The reader's verdict: empty when it reads the file, else its message.
std::string vocabulary_read_error(const std::string& path)
{
    // A refusal is expected to arrive as a std::runtime_error. An exception of another kind is not
    // turned into a verdict: it leaves this function and fails the test.
    try {
        // The parsed result is dropped, since only whether the call throws matters here.
        parsed_native_document::read_file(path, native_namespace);
        return std::string();
    } catch (const std::runtime_error& e) {
        return e.what();
    }
}

// One document and the verdict expected for it. The text is a std::string because most cases
// assemble it at run time.
struct vocabulary_case {
    // Becomes part of the test's name, so it has to be unique and made of letters, digits and
    // underscores only.
    const char* label;
    std::string text;
    // Part of the reader's message for a refused file; null for a file it reads.
    const char* refusal;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// vocabulary_case. Failures then show the label instead of a dump of the struct's bytes.
void PrintTo(const vocabulary_case& c, std::ostream* os) { *os << c.label; }

class native_vocabulary : public ::testing::TestWithParam<vocabulary_case> {
protected:
    // Runs before each case, so no case can see a file that another one wrote.
    void SetUp() override { dir_ = make_temp_dir("pelarn_vocabulary_"); }
    void TearDown() override { fs::remove_all(dir_); }
    std::string dir_;
};

// The reader checks the document's vocabulary itself instead of running a schema
// validator: it must accept exactly the files the schema accepts, and refuse the
// others with the reason a validating parser gives.
TEST_P(native_vocabulary, the_reader_accepts_what_the_schema_accepts)
{
    const vocabulary_case& c = GetParam();
    const std::string path = dir_ + "/case.pelarn";
    // The temporary stream is closed at the end of this statement, so the whole file is on disk
    // before the reader and xmllint open it. Binary mode keeps the bytes as the case gives them.
    std::ofstream(path, std::ios::binary) << c.text;
    const std::string error = vocabulary_read_error(path);
    // Compares the verdicts only: for an undeclared attribute both sides are false, which passes.
    // The reader's message is printed when they differ.
    EXPECT_EQ(error.empty(), xsd_accepts(path)) << error;
    // Agreement alone would also pass if both sides refused a file meant to be read, or if the
    // reader refused for the wrong reason. These checks settle the expected verdict and its cause.
    if (c.refusal)
        EXPECT_THAT(error, ::testing::HasSubstr(c.refusal));
    else
        EXPECT_EQ(error, "");
}

// Left open on purpose: each case that uses it appends its content and the closing tag. It takes
// the id "id1", so an object nested in it needs another id, or a duplicate could be the cause of
// the refusal.
const std::string vocabulary_object_open = "<object classname=\"io_node\" id=\"id1\">";

// Some cases differ only in a detail. A blank written as a character reference is accepted between
// elements, while the same blank in a CDATA section is refused as character data. Blanks around an
// id are stripped before ids are compared, so "a" and " a" collide, whereas "id01" and "id1" are
// different ids. An id may not start with a digit, which rules out "1". The function at the end
// turns each label into the test's name.
INSTANTIATE_TEST_SUITE_P(
    documents, native_vocabulary,
    ::testing::Values(
        vocabulary_case{"everything_in_its_place",
                        native_text("<static-object name=\"root_model\"><reflist name=\"children\">\n"
                                 "  <refitem>id1</refitem>\n</reflist></static-object>\n" +
                                 vocabulary_object_open +
                                 "\n  <property name=\"n\"> spaced </property><reference name=\"r\">null</reference>"
                                 "<list name=\"l\"><item>1</item><item/></list>"
                                 "<sub-object name=\"s\"><property name=\"p\">x</property></sub-object>"
                                 "<sub-object-list name=\"parts\"><sub-object/></sub-object-list>"
                                 "<!-- a comment --><?pi data?></object>"),
                        nullptr},
        vocabulary_case{"prefixed_names",
                        "<?xml version=\"1.0\"?>\n<p:pelarn-document xmlns:p=\"urn:pelarn:document\">"
                        "<p:object classname=\"io_node\" id=\"id1\"><p:property name=\"a\">1</p:property>"
                        "</p:object></p:pelarn-document>\n",
                        nullptr},
        vocabulary_case{"schema_location_hint",
                        "<?xml version=\"1.0\"?>\n<pelarn-document xmlns=\"urn:pelarn:document\" "
                        "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
                        "xsi:schemaLocation=\"urn:pelarn:document pelarn.xsd\"/>\n",
                        nullptr},
        vocabulary_case{"blank_character_reference_in_element_content",
                        native_text(vocabulary_object_open + "&#32;</object>"), nullptr},
        vocabulary_case{"id_with_blanks_around", native_text("<object classname=\"io_node\" id=\" id1 \"/>"), nullptr},
        vocabulary_case{"ids_that_are_no_written_numbers",
                        native_text("<object classname=\"io_node\" id=\"id01\"/><object classname=\"io_node\" "
                                 "id=\"id1\"/><object classname=\"io_node\" id=\"a\"/>"
                                 "<object classname=\"io_node\" id=\"id99999999999\"/>"),
                        nullptr},
        vocabulary_case{"unknown_element", native_text(vocabulary_object_open + "<bogus/></object>"),
                        "no declaration found for element 'bogus'"},
        vocabulary_case{"element_out_of_place", native_text(vocabulary_object_open + "<item>1</item></object>"),
                        "no declaration found for element 'item'"},
        vocabulary_case{"object_inside_an_object",
                        native_text(vocabulary_object_open + "<object classname=\"io_node\" id=\"id2\"/></object>"),
                        "no declaration found for element 'object'"},
        vocabulary_case{"wrong_root", "<?xml version=\"1.0\"?>\n<list xmlns=\"urn:pelarn:document\" name=\"l\"/>\n",
                        "no declaration found for element 'list'"},
        vocabulary_case{"element_in_another_namespace",
                        native_text(vocabulary_object_open + "<o:property xmlns:o=\"urn:other\" name=\"a\">1</o:property></object>"),
                        "grammar not found for namespace 'urn:other'"},
        vocabulary_case{"element_in_no_namespace", native_text(vocabulary_object_open + "<property xmlns=\"\" name=\"a\"/></object>"),
                        "grammar not found for namespace ''"},
        vocabulary_case{"text_in_element_content", native_text(vocabulary_object_open + "stray</object>"),
                        "no character data is allowed"},
        vocabulary_case{"blank_cdata_in_element_content", native_text(vocabulary_object_open + "<![CDATA[ ]]></object>"),
                        "no character data is allowed"},
        vocabulary_case{"element_inside_a_property",
                        native_text(vocabulary_object_open + "<property name=\"a\">1<b/></property></object>"),
                        "no declaration found for element 'b'"},
        vocabulary_case{"element_inside_an_item",
                        native_text(vocabulary_object_open + "<list name=\"l\"><item><item/></item></list></object>"),
                        "element 'item' is of simple type and cannot have elements in its content"},
        vocabulary_case{"undeclared_attribute", native_text("<static-object name=\"a\" classname=\"b\"/>"),
                        "attribute 'classname' is not declared for element 'static-object'"},
        // A property may give its text in the form "bytes"; a reference, which names
        // an id, may not. The reference names no object, so the form is all that
        // could refuse the file.
        vocabulary_case{"property_in_a_form",
                        native_text(vocabulary_object_open + "<property form=\"bytes\" name=\"n\">caf%E9</property></object>"),
                        nullptr},
        vocabulary_case{"reference_in_a_form",
                        native_text(vocabulary_object_open + "<reference form=\"bytes\" name=\"r\">null</reference></object>"),
                        "attribute 'form' is not declared for element 'reference'"},
        vocabulary_case{"attribute_on_an_item", native_text(vocabulary_object_open + "<list name=\"l\"><item a=\"1\"/></list></object>"),
                        "attribute 'a' is not declared for element 'item'"},
        vocabulary_case{"attribute_in_another_namespace",
                        native_text("<object xmlns:o=\"urn:other\" o:x=\"1\" classname=\"io_node\" id=\"id1\"/>"),
                        "attribute '{urn:other}x' is not declared for element 'object'"},
        vocabulary_case{"missing_name", native_text("<static-object/>"), "missing required attribute 'name'"},
        vocabulary_case{"missing_class_name", native_text("<object id=\"id1\"/>"),
                        "missing required attribute 'classname'"},
        vocabulary_case{"id_that_is_no_name", native_text("<object classname=\"io_node\" id=\"1\"/>"),
                        "value '1' is invalid NCName"},
        vocabulary_case{"id_with_a_blank_inside", native_text("<object classname=\"io_node\" id=\"id 1\"/>"),
                        "value 'id 1' is invalid NCName"},
        vocabulary_case{"written_id_twice",
                        native_text("<object classname=\"io_node\" id=\"id7\"/><object classname=\"io_node\" id=\"id7\"/>"),
                        "ID value 'id7' is not unique"},
        vocabulary_case{"other_id_twice",
                        native_text("<object classname=\"io_node\" id=\"a\"/><object classname=\"io_node\" id=\" a\"/>"),
                        "ID value 'a' is not unique"}),
    [](const ::testing::TestParamInfo<vocabulary_case>& info) { return std::string(info.param.label); });

// Ids as this program writes them ("id" and a number) are found by number, any
// other id by its text: each finds its own object, in file order, and only that.
TEST(parsed_native_document, every_id_finds_its_own_object)
{
    // Mixes ids that are easily confused: "id3" and "id03" have the same number but different
    // text, "id99999999999" is too large for a 32-bit integer, and "id" and "id-1" have no plain
    // number after the prefix. The numbers are out of order and go far beyond the count of
    // objects, so a number cannot pass for a position.
    const std::vector<std::string> ids{"id3", "id0", "id03", "id1023", "id1024", "id99999999999", "x", "id", "id-1"};
    std::string content;
    for (const std::string& id : ids) content += "<object classname=\"io_node\" id=\"" + id + "\"/>";
    const parsed_native_document parsed =
        parsed_native_document::read_memory(native_text(content), "ids.pelarn", native_namespace);
    // Stops the test here on a wrong count, since the positions checked below would then mean
    // little.
    ASSERT_EQ(parsed.object_count(), static_cast<int>(ids.size()));
    // The place in the list is the expected index: "id3" gives 0, "id0" gives 1 and "id03" gives
    // 2.
    for (std::size_t i = 0; i < ids.size(); ++i) EXPECT_EQ(parsed.object_index(ids[i]), static_cast<int>(i)) << ids[i];
    // "id003" has the number of "id3" and "id03" but the text of neither, so it must not be found.
    // "id2", "id4" and "id1025" are numbers next to ones in use.
    for (const char* absent : {"id2", "id4", "id003", "id1025", "y", "", "id 3"})
        EXPECT_EQ(parsed.object_index(absent), -1) << absent;

    // A file of written ids only, as every saved file is: other ids find nothing.
    const parsed_native_document written = parsed_native_document::read_memory(
        native_text("<object classname=\"io_node\" id=\"id5\"/><object classname=\"io_node\" id=\"id2\"/>"),
        "written.pelarn", native_namespace);
    // The second object in the file has the lower number, so the answer 1 shows that the index
    // follows file order and not the order of the numbers.
    EXPECT_EQ(written.object_index("id2"), 1);
    // "id02" must not be taken for "id2", and "id3" falls in the gap between the two numbers in
    // use.
    for (const char* absent : {"x", "id", "id02", "id99999999999", "id3"})
        EXPECT_EQ(written.object_index(absent), -1) << absent;
}

} // namespace
} // namespace pelarn::test
