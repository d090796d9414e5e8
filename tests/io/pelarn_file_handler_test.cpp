#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <ostream>
#include <tuple>

#include <xercesc/dom/DOM.hpp>

#include "core/app_directories.h"
#include "core/document.h"
#include "core/history.h"
#include "core/static_object_registry.h"
#include "io/io_test_types.h"
#include "io/parsed_native_document.h"
#include "io/pelarn_file_handler.h"
#include "support/test_helpers.h"
#include "util/xml_document.h"

namespace pelarn {
namespace detail {
void set_document_data_id_counter(unsigned int value);
}

namespace test {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

std::string data_path(const std::string& name)
{
    return std::string(PELARN_TEST_DATA_DIR) + "/io/" + name;
}

void write_text_file(const std::string& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

bool schema_accepts(const std::string& path)
{
    const std::string command = "xmllint --noout --schema " + std::string(PELARN_SOURCE_RESOURCE_DIR)
        + "pelarn.xsd '" + path + "' >/dev/null 2>&1";
    return std::system(command.c_str()) == 0;
}

// Failures of a load or save reach the caller as one std::runtime_error whose text
// carries the text of the error that caused it.
template <class F>
void expect_failure(F&& operation, const std::string& message_part)
{
    try {
        operation();
        ADD_FAILURE() << "no error; expected one containing \"" << message_part << "\"";
    } catch (const std::runtime_error& e) {
        EXPECT_THAT(e.what(), HasSubstr(message_part));
    }
}

template <class T>
T* nth(int index)
{
    const auto list = document::instance().data_list();
    return index < static_cast<int>(list.size()) ? dynamic_cast<T*>(list[index]) : nullptr;
}

class pelarn_file_handler_test : public ::testing::Test {
protected:
    void SetUp() override
    {
        static_object_registry::instance().add_static_object(&statics_);
        reset_document();
        dir_ = make_temp_dir("pelarn_io_");
    }

    void TearDown() override
    {
        reset_document();
        static_object_registry::instance().remove_static_object(&statics_);
        fs::remove_all(dir_);
    }

    static void reset_document()
    {
        history& h = history::instance();
        h.end_all_groupings();
        while (h.is_suspended()) h.resume();
        document::instance().init();
        h.clear();
    }

    std::string path(const std::string& name) const { return dir_ + "/" + name; }

    io_node* add_node(const std::string& name)
    {
        auto* n = new io_node;
        n->set_name(name);
        document::instance().add_data(n);
        return n;
    }

    // Objects in an order that loading recreates: the static object refers to a,
    // a refers forward to b and c, c and d refer back to objects already read.
    void build_document()
    {
        detail::set_document_data_id_counter(0);
        io_node* a = add_node("alpha");
        io_node* b = add_node("beta");
        io_node* c = add_node("gamma");
        io_node* d = add_node("delta <&> \"ä\"");
        auto* e = new io_leaf;
        document::instance().add_data(e);
        a->weight = 0.1f;
        a->count = -7;
        a->position = vector(1.5f, -2, 1e-5f);
        a->tint = color_t<float>(0.25f, 0.5f, 1);
        a->transform(0, 3) = 10;
        a->transform(1, 1) = -1;
        a->joint = trs_transform(vector(1, 2, 3), quaternion(0.5f, 0.5f, 0.5f, 0.5f), vector(2, 2, 2));
        a->shade = io_shade::dark;
        a->note = "line one\nline two";
        a->partner = b;
        a->children = {b, c};
        a->samples = {1, 2.5f, -3};
        a->depth = 4;
        a->parts = {7, 8};
        a->set_select(true);
        c->partner = b;
        d->partner = a;
        d->children = {e};
        statics_.label = "scene";
        statics_.roots = {a};
    }

    void check_document()
    {
        auto* a = nth<io_node>(0);
        auto* b = nth<io_node>(1);
        auto* c = nth<io_node>(2);
        auto* d = nth<io_node>(3);
        auto* e = nth<io_leaf>(4);
        ASSERT_EQ(document::instance().data_list().size(), 5u);
        ASSERT_TRUE(a && b && c && d && e);
        EXPECT_EQ(a->name(), "alpha");
        EXPECT_EQ(d->name(), "delta <&> \"ä\"");
        EXPECT_TRUE(a->select());
        EXPECT_FALSE(b->select());
        EXPECT_EQ(a->weight, 0.1f);
        EXPECT_EQ(a->count, -7);
        EXPECT_EQ(a->position, vector(1.5f, -2, 1e-5f));
        EXPECT_EQ(a->tint, color_t<float>(0.25f, 0.5f, 1));
        EXPECT_EQ(a->transform(0, 3), 10);
        EXPECT_EQ(a->transform(1, 1), -1);
        EXPECT_EQ(a->joint, trs_transform(vector(1, 2, 3), quaternion(0.5f, 0.5f, 0.5f, 0.5f), vector(2, 2, 2)));
        EXPECT_EQ(a->shade, io_shade::dark);
        EXPECT_EQ(a->note, "line one\nline two");
        EXPECT_EQ(a->partner, b);
        EXPECT_EQ(a->children, (std::vector<document_data*>{b, c}));
        EXPECT_EQ(a->samples, (std::vector<float>{1, 2.5f, -3}));
        EXPECT_EQ(a->depth, 4);
        EXPECT_EQ(a->parts, (std::vector<int>{7, 8}));
        EXPECT_EQ(c->partner, b);
        EXPECT_EQ(d->partner, a);
        EXPECT_EQ(d->children, (std::vector<document_data*>{e}));
        EXPECT_EQ(b->partner, nullptr);
        EXPECT_EQ(statics_.label, "scene");
        EXPECT_EQ(statics_.roots, (std::vector<document_data*>{a}));
    }

    io_static statics_;
    pelarn_file_handler handler_;
    std::string dir_;
};

TEST_F(pelarn_file_handler_test, a_saved_document_validates_loads_and_saves_identically)
{
    build_document();
    handler_.save(path("first.pelarn"));
    EXPECT_TRUE(schema_accepts(path("first.pelarn")));
    const std::string first = read_file(path("first.pelarn"));
    EXPECT_THAT(first, HasSubstr("<pelarn-document xmlns=\"urn:pelarn:document\" version=\"0.3.5\">"));
    EXPECT_THAT(first, HasSubstr("<object classname=\"io_node\" id=\"id1\">"));
    EXPECT_THAT(first, HasSubstr("<property name=\"weight\">0.100000001</property>"));

    reset_document();
    ASSERT_EQ(statics_.label, "unnamed");
    detail::set_document_data_id_counter(0);
    handler_.load(path("first.pelarn"), false);
    check_document();

    handler_.save(path("second.pelarn"));
    EXPECT_EQ(read_file(path("second.pelarn")), first);
}

TEST_F(pelarn_file_handler_test, loaded_objects_get_new_ids)
{
    build_document();
    handler_.save(path("doc.pelarn"));
    const int first_id = nth<io_node>(0)->id();
    reset_document();
    handler_.load(path("doc.pelarn"), false);
    check_document();
    EXPECT_GT(nth<io_node>(0)->id(), first_id);
}

TEST_F(pelarn_file_handler_test, a_hand_written_document_loads_what_this_program_knows)
{
    ASSERT_TRUE(schema_accepts(data_path("valid_document.pelarn")));
    handler_.load(data_path("valid_document.pelarn"), false);

    // The static object's reference loads "second" first, which loads the leaf; the
    // other objects follow in file order, each once; unknown classes load nothing.
    const auto list = document::instance().data_list();
    ASSERT_EQ(list.size(), 4u);
    auto* second = nth<io_node>(0);
    auto* leaf = nth<io_leaf>(1);
    auto* first = nth<io_node>(2);
    auto* wrong = nth<io_node>(3);
    ASSERT_TRUE(second && leaf && first && wrong);
    EXPECT_EQ(second->name(), "second");
    EXPECT_TRUE(second->select());
    EXPECT_EQ(second->children, (std::vector<document_data*>{leaf}));
    EXPECT_EQ(second->partner, nullptr); // the leaf is no io_node
    EXPECT_EQ(first->partner, second);
    EXPECT_EQ(first->samples, (std::vector<float>{1, 2.5f}));
    EXPECT_EQ(wrong->partner, nullptr);
    EXPECT_EQ(statics_.label, "from file");
    EXPECT_EQ(statics_.roots, (std::vector<document_data*>{second}));
}

TEST_F(pelarn_file_handler_test, import_adds_to_the_open_document)
{
    build_document();
    handler_.save(path("doc.pelarn"));
    statics_.label = "open";
    io_node* a = nth<io_node>(0);

    handler_.load(path("doc.pelarn"), true);
    ASSERT_EQ(document::instance().data_list().size(), 10u);
    EXPECT_EQ(statics_.label, "open");
    ASSERT_EQ(statics_.roots.size(), 2u);
    EXPECT_EQ(statics_.roots[0], a);
    EXPECT_EQ(statics_.roots[1], nth<io_node>(5));
    EXPECT_EQ(nth<io_node>(5)->partner, nth<io_node>(6));
    EXPECT_FALSE(handler_.is_importing());
}

TEST_F(pelarn_file_handler_test, progress_is_reported_per_object)
{
    std::vector<int> reported;
    const boost::signals2::scoped_connection watch = document::instance().property_changed.connect(
        [&reported](property_event_args) { reported.push_back(document::instance().io_progress()); });
    for (int i = 0; i < 4; ++i) add_node("n");
    document::instance().set_io_progress(0);
    reported.clear();
    handler_.save(path("four.pelarn"));
    EXPECT_EQ(reported, (std::vector<int>{25, 50, 75, 100}));

    reset_document();
    document::instance().set_io_progress(0);
    reported.clear();
    handler_.load(path("four.pelarn"), false);
    EXPECT_EQ(reported, (std::vector<int>{25, 50, 75, 100}));

    // Static objects only: nothing to report.
    reset_document();
    handler_.save(path("empty.pelarn"));
    document::instance().set_io_progress(0);
    reported.clear();
    handler_.load(path("empty.pelarn"), false);
    EXPECT_TRUE(reported.empty());
}

// --- files that must be refused, leaving the open document as it was ---

struct bad_file_case {
    const char* file;
    const char* message_part;
};

void PrintTo(const bad_file_case& c, std::ostream* os) { *os << c.file; }

class refused_file : public pelarn_file_handler_test, public ::testing::WithParamInterface<bad_file_case> {};

TEST_P(refused_file, leaves_the_open_document_as_it_was)
{
    io_node* kept = add_node("keep me");
    statics_.label = "kept";
    statics_.roots = {kept};
    const std::string file = data_path(GetParam().file);

    expect_failure([&] { handler_.prepare_load(file); }, GetParam().message_part);
    expect_failure([&] { handler_.load(file, false); }, GetParam().message_part);
    EXPECT_EQ(document::instance().data_list(), (std::vector<document_data*>{kept}));
    EXPECT_EQ(kept->name(), "keep me");
    EXPECT_EQ(statics_.label, "kept");
    EXPECT_EQ(statics_.roots, (std::vector<document_data*>{kept}));

    // The handler is ready for the next file.
    EXPECT_FALSE(handler_.is_importing());
    handler_.load(data_path("valid_document.pelarn"), false);
    EXPECT_EQ(document::instance().data_list().size(), 5u);
}

INSTANTIATE_TEST_SUITE_P(
    bad_files, refused_file,
    ::testing::Values(
        bad_file_case{"missing.pelarn", "cannot read file"},
        bad_file_case{"empty.pelarn", "invalid document structure"},
        bad_file_case{"not_well_formed.pelarn", "line 3, column 65: expected end of tag 'property'"},
        bad_file_case{"truncated.pelarn", "input ended before all started tags were ended"},
        bad_file_case{"no_namespace.pelarn", "grammar not found for namespace ''"},
        bad_file_case{"other_namespace.pelarn", "grammar not found for namespace 'urn:somebody:else'"},
        bad_file_case{"foreign_schema_location.pelarn", "no declaration found for element 'bogus'"},
        bad_file_case{"wrong_root.pelarn", "no declaration found for element 'object'"},
        bad_file_case{"unknown_element.pelarn", "no declaration found for element 'bogus'"},
        bad_file_case{"foreign_list_item.pelarn", "no declaration found for element 'property'"},
        bad_file_case{"text_between_elements.pelarn", "no character data is allowed"},
        bad_file_case{"duplicate_id.pelarn", "ID value 'id1' is not unique"},
        bad_file_case{"missing_id.pelarn", "missing required attribute 'id'"},
        bad_file_case{"entity_expansion.pelarn", "more than '1000' entity expansions"},
        bad_file_case{"external_entity.pelarn", "unable to open external entity"},
        bad_file_case{"internal_doctype.pelarn", "has a document type declaration"},
        bad_file_case{"nested_sub_objects.pelarn",
                      "nested_sub_objects.pelarn\" at line 102, column 22: elements nested deeper than 100 levels"},
        bad_file_case{"reference_cycle.pelarn", "reference cycle through object \"id1\""},
        bad_file_case{"self_reference.pelarn", "reference cycle through object \"id1\""},
        bad_file_case{"comment_in_reflist.pelarn",
                      "comment_in_reflist.pelarn\" at line 3, column 98: not a element node found in <reflist> (a "
                      "comment or processing instruction among the items of the reflist \"children\")"}),
    [](const ::testing::TestParamInfo<bad_file_case>& info) {
        std::string name = info.param.file;
        return name.substr(0, name.find('.'));
    });

TEST_F(pelarn_file_handler_test, a_missing_schema_refuses_every_file)
{
    handler_.set_resource_directory(dir_ + "/");
    expect_failure([&] { handler_.load(data_path("valid_document.pelarn"), false); },
                   "cannot find pelarn xml schema");
    EXPECT_TRUE(document::instance().data_list().empty());
}

// A chain of objects, each referring to the next one further down the file.
std::string chain_document(int length)
{
    std::string text = "<?xml version=\"1.0\"?>\n<pelarn-document xmlns=\"urn:pelarn:document\">\n";
    for (int i = 1; i <= length; ++i) {
        text += "<object classname=\"io_node\" id=\"id" + std::to_string(i) + "\">";
        if (i < length) text += "<reference name=\"partner\">id" + std::to_string(i + 1) + "</reference>";
        text += "</object>\n";
    }
    return text + "</pelarn-document>\n";
}

// What the program writes it opens again, whatever its depth: a chain of references
// far deeper than the call stack could follow one by one opens whole, each object
// added to the document in file order and linked to the next.
TEST_F(pelarn_file_handler_test, reference_chains_of_any_depth_open)
{
    constexpr int length = 100000;
    write_text_file(path("deep.pelarn"), chain_document(length));
    handler_.load(path("deep.pelarn"), false);
    ASSERT_EQ(document::instance().data_list().size(), static_cast<std::size_t>(length));
    for (int i : {0, 1, length / 2, length - 2}) EXPECT_EQ(nth<io_node>(i)->partner, nth<io_node>(i + 1)) << i;
    EXPECT_EQ(nth<io_node>(length - 1)->partner, nullptr);
}

TEST_F(pelarn_file_handler_test, of_two_reference_cycles_the_one_reached_from_the_first_id_is_named)
{
    const auto object = [](const std::string& id, const std::string& partner) {
        return "<object classname=\"io_node\" id=\"" + id + "\"><reference name=\"partner\">" + partner +
               "</reference></object>\n";
    };
    // Ids are taken in their text order ("a..." first), not in file order.
    write_text_file(path("cycles.pelarn"), "<?xml version=\"1.0\"?>\n<pelarn-document xmlns=\"urn:pelarn:document\">\n" +
                                               object("b1", "b2") + object("b2", "b1") + object("a2", "a1") +
                                               object("a1", "a2") + "</pelarn-document>\n");
    expect_failure([&] { handler_.load(path("cycles.pelarn"), false); }, "reference cycle through object \"a1\"");
    EXPECT_TRUE(document::instance().data_list().empty());
}

TEST_F(pelarn_file_handler_test, objects_referred_to_from_many_places_load_once)
{
    // Every node names the last one; the last one names the first.
    std::string text = "<?xml version=\"1.0\"?>\n<pelarn-document xmlns=\"urn:pelarn:document\">\n";
    for (int i = 1; i <= 5; ++i)
        text += "<object classname=\"io_node\" id=\"n" + std::to_string(i) + "\"><reference name=\"partner\">" +
                (i < 5 ? "n5" : "nowhere") + "</reference></object>\n";
    write_text_file(path("shared.pelarn"), text + "</pelarn-document>\n");
    handler_.load(path("shared.pelarn"), false);
    ASSERT_EQ(document::instance().data_list().size(), 5u);
    // The shared target n5 loads when the first reference meets it, second of all.
    for (int i = 0; i < 5; ++i) {
        if (i == 1) continue;
        EXPECT_EQ(nth<io_node>(i)->partner, nth<io_node>(1)) << i;
    }
    EXPECT_EQ(nth<io_node>(1)->partner, nullptr);
}

// --- saving ---

TEST_F(pelarn_file_handler_test, a_failed_save_keeps_the_old_file)
{
    build_document();
    const std::string target = path("doc.pelarn");
    handler_.save(target);
    const std::string old_bytes = read_file(target);

    nth<io_node>(2)->fail_on_save = true;
    nth<io_node>(0)->set_name("changed");
    expect_failure([&] { handler_.save(target); }, "node refuses to be saved");
    EXPECT_EQ(read_file(target), old_bytes);

    // A text that no XML can hold (a NUL) fails the save, and the old file stays.
    nth<io_node>(2)->fail_on_save = false;
    nth<io_node>(0)->note = std::string("bell\0", 5);
    EXPECT_THROW(handler_.save(target), std::runtime_error);
    EXPECT_EQ(read_file(target), old_bytes);

    EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1);
    EXPECT_THROW(handler_.save(dir_ + "/no/such/folder/doc.pelarn"), std::runtime_error);
}

// A text that no XML can carry stops the save at the object that holds it, and the
// message names the object and the file: the writing of the file alone would refuse
// it naming neither. Texts of the objects before it are no part of the fault.
TEST_F(pelarn_file_handler_test, a_text_no_xml_can_carry_fails_the_save_naming_its_object_and_the_file)
{
    build_document();
    const std::string target = path("doc.pelarn");
    handler_.save(target);
    const std::string old_bytes = read_file(target);
    io_node* const holder = nth<io_node>(1);
    holder->set_name("holder \x01");
    for (const std::string& note : {std::string("bell\0", 5), std::string("\xEF\xBF\xBE"), std::string("a\xEF\xBF\xBF")}) {
        SCOPED_TRACE(testing::PrintToString(note));
        holder->note = note;
        expect_failure([&] { handler_.save(target); },
                       "cannot write XML: invalid or illegal XML character in io_node \"holder \\x01\" (" +
                           document_serializer::reference_text(holder) + ") of \"" + target + "\"");
        EXPECT_EQ(read_file(target), old_bytes);
    }
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1);
    // Control characters other than NUL are carried (the file becomes XML 1.1).
    holder->note = "bell\x07";
    handler_.save(target);
    EXPECT_NE(read_file(target).find("&#x7;"), std::string::npos);
}

// Names and file names cross the document byte for byte: a text that is not UTF-8
// (a Latin-1 or Shift-JIS file name, a name read from such a file) is kept in the
// form "bytes", every other text as ever, and the file stays valid.
struct kept_text_case {
    const char* label;
    std::string text;
    bool utf8;
};

const std::vector<kept_text_case> kept_texts = {
    {"latin1", "caf\xe9.png", false},
    {"shift_jis", "\x83\x65\x83N\x83X\x83`\x83\x83.png", false},
    {"invalid_bytes", "bad \xff\xfe cut \xc3", false},
    {"surrogate_and_overlong_bytes", "\xed\xa0\x80 \xc0\xaf", false},
    {"bytes_and_percent", "100% caf\xe9 %E9", false},
    {"bytes_and_controls", "bell\x07 \xe9\r\n", false},
    {"utf8", "caf\xc3\xa9 \xe6\x97\xa5\xe6\x9c\xac", true},
    {"astral", "\xf0\x9f\x8e\xa8 \xef\xbf\xbd", true},
    {"percent", "100% %E9 %zz %", true},
    {"controls", "bell\x07 tab\t", true},
};

TEST_F(pelarn_file_handler_test, texts_that_are_not_utf8_read_back_as_the_same_bytes)
{
    for (const kept_text_case& c : kept_texts) {
        SCOPED_TRACE(c.label);
        reset_document();
        build_document();
        nth<io_node>(1)->set_name(c.text);
        nth<io_node>(2)->note = c.text;
        statics_.label = c.text;
        handler_.save(path("doc.pelarn"));
        const std::string first = read_file(path("doc.pelarn"));
        // (Control characters make the file XML 1.1, which the schema checker cannot read.)
        if (first.rfind("<?xml version=\"1.0\"", 0) == 0) {
            EXPECT_TRUE(schema_accepts(path("doc.pelarn")));
        }
        EXPECT_EQ(first.find("form=\"bytes\"") == std::string::npos, c.utf8);
        // Nothing was written as U+FFFD in place of a byte.
        EXPECT_EQ(first.find("\xef\xbf\xbd") == std::string::npos, c.text.find("\xef\xbf\xbd") == std::string::npos);

        reset_document();
        detail::set_document_data_id_counter(0);
        handler_.load(path("doc.pelarn"), false);
        ASSERT_TRUE(nth<io_node>(1) && nth<io_node>(2));
        EXPECT_EQ(nth<io_node>(1)->name(), c.text);
        EXPECT_EQ(nth<io_node>(2)->note, c.text);
        EXPECT_EQ(statics_.label, c.text);
        handler_.save(path("again.pelarn"));
        EXPECT_EQ(read_file(path("again.pelarn")), first);
    }
}

// A document of an earlier version holds no form attribute: "%" in its texts is
// text, and saving it again writes the same file.
TEST_F(pelarn_file_handler_test, a_document_of_an_earlier_version_reads_and_saves_as_before)
{
    detail::set_document_data_id_counter(0);
    handler_.load(data_path("percent_names.pelarn"), false);
    EXPECT_EQ(statics_.label, "100% %E9 %zz %41 %%");
    ASSERT_TRUE(nth<io_leaf>(0) && nth<io_leaf>(1));
    EXPECT_EQ(nth<io_leaf>(0)->name(), "caf%E9.png");
    EXPECT_EQ(nth<io_leaf>(1)->name(), "caf\xc3\xa9.png \xf0\x9f\x8e\xa8");
    handler_.save(path("again.pelarn"));
    EXPECT_EQ(read_file(path("again.pelarn")), read_file(data_path("percent_names.pelarn")));
}

// The reader takes only what the writer writes in the form "bytes"; anything else
// refuses the file naming the object and the property, and why: a form of another
// name (the empty one too, which is no absent form), or an escape the writer never makes.
TEST_F(pelarn_file_handler_test, a_text_in_a_form_this_program_does_not_write_refuses_the_file)
{
    const std::string bad_escape = "is not in the form \"bytes\": a \"%\" must be followed by the two hex digits";
    const auto other_form = [](const std::string& form) {
        return "has the form \"" + form + "\", which this program does not write: it writes \"bytes\" or none";
    };
    const std::vector<std::tuple<std::string, std::string, std::string>> bad = {
        {"bytes", "cut %E", bad_escape}, {"bytes", "%", bad_escape},          {"bytes", "%G9", bad_escape},
        {"bytes", "ascii %41", bad_escape}, {"bytes", "nul %00", bad_escape}, {"bytes", "%e9%2", bad_escape},
        {"hex", "caf%E9", other_form("hex")}, {"BYTES", "caf%E9", other_form("BYTES")},
        {"Bytes", "caf%E9", other_form("Bytes")}, {"text", "caf", other_form("text")}, {"", "caf%E9", other_form("")}};
    for (const auto& [form, text, reason] : bad) {
        SCOPED_TRACE(form + " " + text);
        reset_document();
        const std::string file = path("bad.pelarn");
        write_text_file(file, "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\" ?>\n"
                              "<pelarn-document xmlns=\"urn:pelarn:document\" version=\"0.3.5\">\n"
                              "  <object classname=\"io_node\" id=\"id7\">\n"
                              "    <property name=\"name\">node</property>\n"
                              "    <property form=\"" + form + "\" name=\"note\">" + text + "</property>\n"
                              "  </object>\n"
                              "</pelarn-document>\n");
        expect_failure([&] { handler_.load(file, false); }, "io_node \"node\" (id7): property \"note\" " + reason);
    }
    // The object's own name in a broken form still names it, as it stands.
    write_text_file(path("bad.pelarn"), "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\" ?>\n"
                                        "<pelarn-document xmlns=\"urn:pelarn:document\" version=\"0.3.5\">\n"
                                        "  <object classname=\"io_node\" id=\"id7\">\n"
                                        "    <property form=\"bytes\" name=\"name\">x%zz</property>\n"
                                        "  </object>\n"
                                        "</pelarn-document>\n");
    expect_failure([&] { handler_.load(path("bad.pelarn"), false); },
                   "io_node \"x%zz\" (id7): property \"name\" is not in the form \"bytes\"");
    // Upper- and lower-case digits both read.
    write_text_file(path("good.pelarn"), "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\" ?>\n"
                                         "<pelarn-document xmlns=\"urn:pelarn:document\" version=\"0.3.5\">\n"
                                         "  <object classname=\"io_node\" id=\"id7\">\n"
                                         "    <property form=\"bytes\" name=\"name\">%e9%E9%25</property>\n"
                                         "  </object>\n"
                                         "</pelarn-document>\n");
    reset_document();
    handler_.load(path("good.pelarn"), false);
    ASSERT_TRUE(nth<io_node>(0));
    EXPECT_EQ(nth<io_node>(0)->name(), "\xe9\xe9%");
}

// The same holds for a text that lands in an attribute (a property's name) rather
// than in an element's text.
// A failure that the handler passes on keeps the one source location it was raised
// at: "<file>:<line>: <message>", never two locations in a row; and the object's name
// it quotes, however long, is an excerpt that shows how the name starts.
TEST_F(pelarn_file_handler_test, a_refused_load_or_save_names_one_source_location_and_a_short_name)
{
    const std::string name = "start of the name " + std::string(200000, 'n');
    write_text_file(path("bad.pelarn"), "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\" ?>\n"
                                        "<pelarn-document xmlns=\"urn:pelarn:document\" version=\"0.3.5\">\n"
                                        "  <object classname=\"io_node\" id=\"id7\">\n"
                                        "    <property name=\"name\">" + name + "</property>\n"
                                        "    <property form=\"bytes\" name=\"note\">%</property>\n"
                                        "  </object>\n"
                                        "</pelarn-document>\n");
    build_document();
    nth<io_node>(1)->set_name(name);
    nth<io_node>(1)->note = "\xEF\xBF\xBE";
    const std::vector<std::function<void()>> failing = {[&] { handler_.save(path("doc.pelarn")); },
                                                         [&] { handler_.load(path("bad.pelarn"), false); }};
    for (const auto& operation : failing) {
        try {
            operation();
            ADD_FAILURE() << "no error";
        } catch (const std::runtime_error& e) {
            const std::string what = e.what();
            EXPECT_NE(message_of_error_text(what), what);
            EXPECT_EQ(message_of_error_text(what), text_for_user(what)) << what.substr(0, 200);
            EXPECT_LT(what.size(), 10000u);
            EXPECT_THAT(what, HasSubstr("io_node \"start of the name nnnn")) << what.substr(0, 200);
        }
    }
}

TEST_F(pelarn_file_handler_test, a_text_no_xml_can_carry_in_an_attribute_fails_the_save_naming_its_object)
{
    build_document();
    const std::string target = path("doc.pelarn");
    handler_.save(target);
    const std::string old_bytes = read_file(target);
    io_node* const holder = nth<io_node>(1);
    for (const std::string& name : {std::string("key\0", 4), std::string("key\xEF\xBF\xBF")}) {
        SCOPED_TRACE(testing::PrintToString(name));
        holder->extra_property = name;
        expect_failure([&] { handler_.save(target); },
                       "cannot write XML: invalid or illegal XML character in io_node \"" + holder->name() + "\" (" +
                           document_serializer::reference_text(holder) + ") of \"" + target + "\"");
        EXPECT_EQ(read_file(target), old_bytes);
    }
}

// What the handler wrote before it built its own tree: the same objects serialized
// into the library's DOM and pretty-printed by it. Saved files must not change.
std::string library_written_bytes()
{
    xml_document file(pelarn_file_handler::namespace_uri, parsed_native_document::root_tag);
    set_attribute(file.root(), "version", version_text());
    for (static_object* s : static_object_registry::instance().static_objects()) {
        xercesc::DOMElement& e = append_element(file.root(), parsed_native_document::static_object_tag);
        set_attribute(e, "name", s->name());
        document_serializer serializer(&e, nullptr, true);
        s->serialize(serializer);
    }
    for (document_data* d : document::instance().data_list()) {
        xercesc::DOMElement& e = append_element(file.root(), parsed_native_document::object_tag);
        set_attribute(e, "classname", d->type()->name);
        set_attribute(e, "id", document_serializer::reference_text(d));
        document_serializer serializer(&e, nullptr, true);
        d->serialize(serializer);
    }
    return file.to_bytes();
}

TEST_F(pelarn_file_handler_test, a_save_is_byte_for_byte_what_the_library_writer_made)
{
    build_document();
    // Texts the library's printer treats each in its own way.
    const std::vector<std::string> notes = {"", " ", "\n", "  \n  ", "\r\n\t", "<&>\"'", "\xf0\x9f\x8e\xa8 \xff"};
    for (const std::string& note : notes) {
        nth<io_node>(1)->note = note;
        nth<io_node>(2)->set_name(note);
        handler_.save(path("doc.pelarn"));
        EXPECT_EQ(read_file(path("doc.pelarn")), library_written_bytes()) << "note \"" << note << "\"";
    }
    // The example documents, as a real scene writes them.
    for (const char* example : {"box_path_tracing", "box_final_gathering", "box_photon_mapping"}) {
        reset_document();
        handler_.load(std::string(PELARN_SOURCE_DIR "/examples/") + example + ".pelarn", false);
        handler_.save(path("example.pelarn"));
        EXPECT_EQ(read_file(path("example.pelarn")), library_written_bytes()) << example;
    }
}

TEST_F(pelarn_file_handler_test, save_objects_writes_exactly_the_given_objects)
{
    build_document();
    handler_.save_objects(path("part.pelarn"), {nth<io_node>(2)}, {});
    reset_document();
    handler_.load(path("part.pelarn"), false);
    ASSERT_EQ(document::instance().data_list().size(), 1u);
    EXPECT_EQ(nth<io_node>(0)->name(), "gamma");
    // Its partner was not written: the reference reads as null.
    EXPECT_EQ(nth<io_node>(0)->partner, nullptr);
    EXPECT_EQ(statics_.label, "unnamed");
}

TEST_F(pelarn_file_handler_test, the_document_saves_and_opens_through_the_handler)
{
    auto* handler = new pelarn_file_handler;
    document& doc = document::instance();
    doc.add_file_handler(handler);
    build_document();
    try {
        doc.save(path("doc.pelarn"));
        EXPECT_EQ(doc.filename(), path("doc.pelarn"));
        doc.save_native(path("part.pelarn"), {nth<io_node>(3)}, {});
        doc.load(path("doc.pelarn"));
        check_document();
        doc.import_other_file(path("part.pelarn"));
        ASSERT_EQ(doc.data_list().size(), 6u);
        EXPECT_EQ(nth<io_node>(5)->name(), "delta <&> \"\u00e4\"");
    } catch (...) {
        doc.remove_file_handler(handler);
        delete handler;
        throw;
    }
    doc.remove_file_handler(handler);
    delete handler;
}

// --- steps an object leaves for after the file's tree ---

// Leaves two steps for after the tree while it reads itself; each notes how many
// objects the document holds by then and whether the handler still reads a tree.
class io_after_tree_reader : public static_object {
public:
    explicit io_after_tree_reader(const pelarn_file_handler& handler) : handler_(handler) {}
    std::string name() const override { return "io_late_reader"; }
    void serialize(document_serializer& s) override
    {
        if (s.is_serializing()) return;
        for (const char* step : {"first", "second"})
            s.after_tree([this, step] {
                log.push_back(std::string(step) + " " + std::to_string(document::instance().data_list().size()) +
                              (handler_.is_loading() ? " during the tree" : " after the tree"));
            });
    }

    void reset() override {}

    std::vector<std::string> log;

private:
    const pelarn_file_handler& handler_;
};

class after_tree_test : public pelarn_file_handler_test {
protected:
    void SetUp() override
    {
        pelarn_file_handler_test::SetUp();
        static_object_registry::instance().add_static_object(&late_);
    }
    void TearDown() override
    {
        static_object_registry::instance().remove_static_object(&late_);
        pelarn_file_handler_test::TearDown();
    }

    // The late reader first, then the objects.
    std::string write_file(const std::string& name, const std::string& objects)
    {
        write_text_file(path(name), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                    "<pelarn-document xmlns=\"urn:pelarn:document\" version=\"0.3.5\">\n"
                                    "  <static-object name=\"io_late_reader\"/>\n" +
                                        objects + "</pelarn-document>\n");
        return path(name);
    }

    io_after_tree_reader late_{handler_};
};

TEST_F(after_tree_test, steps_run_in_order_once_every_object_is_made_and_the_tree_is_gone)
{
    const std::string file = write_file("late.pelarn", "  <object classname=\"io_leaf\" id=\"id1\"/>\n"
                                                       "  <object classname=\"io_leaf\" id=\"id2\"/>\n");
    handler_.load(file, false);
    EXPECT_EQ(late_.log, (std::vector<std::string>{"first 2 after the tree", "second 2 after the tree"}));
}

TEST_F(after_tree_test, a_load_that_fails_runs_none_of_its_steps)
{
    const std::string refused = write_file("refused.pelarn", "  <object classname=\"io_refusing\" id=\"id1\">"
                                                             "<property name=\"refuse\">1</property></object>\n");
    expect_failure([&] { handler_.load(refused, false); }, "refused content");
    EXPECT_TRUE(late_.log.empty());

    // Nor are they left for the next load, which runs its own.
    reset_document();
    handler_.load(write_file("empty.pelarn", ""), false);
    EXPECT_EQ(late_.log, (std::vector<std::string>{"first 0 after the tree", "second 0 after the tree"}));
}

TEST_F(after_tree_test, a_serializer_outside_a_load_runs_a_step_at_once)
{
    int runs = 0;
    document_serializer(static_cast<document_serializer::element_type*>(nullptr), nullptr, false)
        .after_tree([&runs] { ++runs; });
    EXPECT_EQ(runs, 1);
    document_serializer(static_cast<document_serializer::element_type*>(nullptr), &handler_, false)
        .after_tree([&runs] { ++runs; });
    EXPECT_EQ(runs, 2);
}

} // namespace
} // namespace test
} // namespace pelarn
