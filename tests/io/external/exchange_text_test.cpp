// What the three exchange readers share about their text: a UTF-8 byte-order mark
// and CR LF line ends read like plain text, UTF-16 is refused saying so, and a file
// that gives no faces is named in a warning with the reason.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "io/external/exchange_test.h"
#include "support/test_helpers.h"
#include "util/warnings.h"

namespace pelarn::test {
namespace {

// One triangle in each format; the OBJ one names its group on its first line, which
// a reader that takes the mark for part of the line loses.
const std::string obj_triangle = "g tri\nv 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n";
const std::string mqo_triangle =
    "Metasequoia Document\nFormat Text Ver 1.0\n\nObject \"tri\" {\n\tvertex 3 {\n\t\t0 0 0\n\t\t1 0 0\n"
    "\t\t0 1 0\n\t}\n\tface 1 {\n\t\t3 V(0 1 2)\n\t}\n}\nEof\n";
const std::string dxf_triangle =
    "0\nSECTION\n2\nENTITIES\n0\n3DFACE\n8\nlayer1\n10\n0\n20\n0\n30\n0\n11\n1\n21\n0\n31\n0\n12\n0\n22\n1\n32\n0\n"
    "0\nENDSEC\n0\nEOF\n";

std::string with_crlf(const std::string& text)
{
    std::string out;
    for (const char c : text) out += c == '\n' ? std::string("\r\n") : std::string(1, c);
    return out;
}

// ASCII text as UTF-16, the less or the more significant byte first.
std::string utf16(const std::string& text, bool little_endian)
{
    std::string out;
    for (const char c : text) out += little_endian ? std::string{c, '\0'} : std::string{'\0', c};
    return out;
}

const std::string utf8_mark = "\xEF\xBB\xBF";
const std::string utf16le_mark = "\xFF\xFE";
const std::string utf16be_mark = "\xFE\xFF";

struct text_format_case {
    const char* extension;
    std::string triangle;
    // What the reader calls its files in messages.
    const char* what;
};

void PrintTo(const text_format_case& c, std::ostream* os) { *os << c.extension; }

class exchange_text_test : public exchange_test, public ::testing::WithParamInterface<text_format_case> {
protected:
    void TearDown() override
    {
        set_warning_receiver({});
        exchange_test::TearDown();
    }

    std::string file(const std::string& name) const { return name + "." + GetParam().extension; }
};

TEST_P(exchange_text_test, a_utf8_mark_and_crlf_line_ends_read_like_plain_text)
{
    const std::string& text = GetParam().triangle;
    const std::pair<const char*, std::string> variants[] = {
        {"plain", text},
        {"marked", utf8_mark + text},
        {"crlf", with_crlf(text)},
        {"marked_crlf", utf8_mark + with_crlf(text)},
    };
    for (const auto& [label, bytes] : variants) {
        SCOPED_TRACE(label);
        reset();
        doc().import_other_file(write_file(file(label), bytes));
        const std::vector<polygon_mesh*> read = meshes();
        ASSERT_EQ(read.size(), 1u);
        EXPECT_EQ(read[0]->face_count(), 1);
        EXPECT_EQ(read[0]->vertex_count(), 3);
        if (std::string(GetParam().extension) != "dxf") {
            EXPECT_EQ(read[0]->name(), "tri");
        }
    }
}

TEST_P(exchange_text_test, utf16_text_is_refused_saying_so)
{
    const std::string& text = GetParam().triangle;
    const std::pair<const char*, std::string> variants[] = {
        {"le_marked", utf16le_mark + utf16(text, true)},
        {"be_marked", utf16be_mark + utf16(text, false)},
        {"le_bare", utf16(text, true)},
        {"be_bare", utf16(text, false)},
    };
    for (const auto& [label, bytes] : variants) {
        SCOPED_TRACE(label);
        const std::string path = write_file(file(label), bytes);
        const std::string before = document_summary();
        EXPECT_THROW_MESSAGE(doc().import_other_file(path), std::runtime_error,
                             std::string("cannot read ") + GetParam().what + " \"" + path +
                                 "\": the file is UTF-16 text; save it as UTF-8 to read it");
        EXPECT_EQ(document_summary(), before);
    }
}

// A file that cannot be there (a name of 200 kB, far past what the system takes) is
// named by the excerpt rule: the message stays a line, not the whole name.
TEST_P(exchange_text_test, a_missing_file_of_a_huge_name_is_named_by_an_excerpt)
{
    const std::string path = path_in_folder(std::string(200000, 'n') + "." + GetParam().extension);
    const std::string before = document_summary();
    try {
        doc().import_other_file(path);
        ADD_FAILURE() << "the import did not fail";
    } catch (const std::runtime_error& e) {
        const std::string text = message_of(e);
        EXPECT_LT(text.size(), 1000u);
        EXPECT_NE(text.find(path_excerpt(path)), std::string::npos) << text;
    }
    EXPECT_EQ(document_summary(), before);
}

INSTANTIATE_TEST_SUITE_P(formats, exchange_text_test,
                         ::testing::Values(text_format_case{"obj", obj_triangle, "obj file"},
                                           text_format_case{"mqo", mqo_triangle, "mqo file"},
                                           text_format_case{"dxf", dxf_triangle, "dxf file"}),
                         [](const ::testing::TestParamInfo<text_format_case>& info) {
                             return std::string(info.param.extension);
                         });

struct no_faces_case {
    const char* label;
    const char* extension;
    std::string bytes;
    std::string reason;
    // A warning about the file that comes before, after the quoted path; none when empty.
    std::string earlier = "";
};

void PrintTo(const no_faces_case& c, std::ostream* os) { *os << c.label; }

class exchange_no_faces_test : public exchange_test, public ::testing::WithParamInterface<no_faces_case> {
protected:
    void TearDown() override
    {
        set_warning_receiver({});
        exchange_test::TearDown();
    }
};

TEST_P(exchange_no_faces_test, is_named_in_a_warning_with_the_reason)
{
    std::vector<std::string> warnings;
    set_warning_receiver([&warnings](const std::string& text) { warnings.push_back(text); });
    const std::string path = write_file(std::string(GetParam().label) + "." + GetParam().extension, GetParam().bytes);
    doc().import_other_file(path);
    for (const polygon_mesh* m : meshes()) EXPECT_EQ(m->face_count(), 0);
    std::vector<std::string> expected;
    if (!GetParam().earlier.empty()) expected.push_back("\"" + path + "\": " + GetParam().earlier);
    expected.push_back("no faces read from '" + path + "': " + GetParam().reason);
    EXPECT_EQ(warnings, expected);
}

const std::string mqo_header = "Metasequoia Document\r\nFormat Text Ver 1.0\r\n\r\n";

INSTANTIATE_TEST_SUITE_P(
    files, exchange_no_faces_test,
    ::testing::Values(
        no_faces_case{"obj_empty", "obj", "", "the file holds no OBJ statements"},
        no_faces_case{"obj_comments", "obj", "# nothing\n\n# here\n", "the file holds no OBJ statements"},
        no_faces_case{"obj_junk", "obj", std::string("\x7f" "ELF\x02\x01\x01\0\0\0 junk\n", 16),
                      "line 1 \"\\x7fELF\\x02\\x01\\x01\\x00\\x00\\x00 junk\" is no OBJ statement"},
        no_faces_case{"obj_nan", "obj", "v 0 0 0\nv nan nan nan\nv inf 0 0\nf 1 2 3\n",
                      "line 2 \"v nan nan nan\" gives no three finite coordinates",
                      "line 2 \"v nan nan nan\" holds a number that is not finite as a float, read as 0 (and in 1 more "
                      "line)"},
        no_faces_case{"obj_vertices_alone", "obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\n",
                      "the file holds no face (\"f\") lines"},
        no_faces_case{"mqo_header_alone", "mqo", mqo_header + "Eof\r\n", "the file holds no Object chunk"},
        no_faces_case{"mqo_no_faces", "mqo", mqo_header + "Object \"o\" {\r\n\tvertex 1 {\r\n\t\t0 0 0\r\n\t}\r\n}\r\n",
                      "its Object chunks hold no face with three or four corners"},
        no_faces_case{"dxf_empty", "dxf", "", "the file is empty"},
        no_faces_case{"dxf_junk", "dxf", "\n\nPK\x03\x04 zipped\xc3\xa9\n",
                      "line 3 \"PK\\x03\\x04 zipped??\" is no DXF group code followed by a value"},
        // A blank after the code refuses the pair, a tab as well as a space; the message
        // shows which.
        no_faces_case{"dxf_blanks_after_the_code", "dxf", "0 \t\nSECTION\n",
                      "line 1 \"0 \\t\" is no DXF group code followed by a value"},
        no_faces_case{"dxf_no_3dface", "dxf", "0\nSECTION\n2\nENTITIES\n0\nLINE\n10\n0\n0\nENDSEC\n0\nEOF\n",
                      "the file holds no 3DFACE entity"},
        // Of the two reasons, the file's lack of faces comes first: a section would
        // not have given it any.
        no_faces_case{"dxf_neither_section_nor_3dface", "dxf", "0\nLINE\n10\n0\n20\n0\n30\n0\n0\nEOF\n",
                      "the file holds no 3DFACE entity"},
        no_faces_case{"dxf_two_corners", "dxf", "0\nSECTION\n0\n3DFACE\n10\n0\n20\n0\n30\n0\n11\n1\n21\n0\n31\n0\n0\nEOF\n",
                      "its 3DFACE entities have fewer than three corners each"},
        // Faces are read inside a section only: a whole triangle in a file without one
        // is said as what it is.
        no_faces_case{"dxf_no_section", "dxf",
                      "0\n3DFACE\n10\n0\n20\n0\n30\n0\n11\n1\n21\n0\n31\n0\n12\n0\n22\n1\n32\n0\n0\nEOF\n",
                      "the file holds no SECTION"}),
    [](const ::testing::TestParamInfo<no_faces_case>& info) { return std::string(info.param.label); });

} // namespace
} // namespace pelarn::test
