/*
 * Pins down how document_serializer stores named values, references, lists and nested objects as
 * XML elements, and how it finds and reads them again. The fixture tests put a writer and a reader
 * on one DOM element, so whatever the writer adds is visible to the reader at once, without a file
 * in between. The tree tests parse text into an xml_tree instead and look at lookups by tag and
 * name: which child they find and how many comparisons they cost. Absent values read as defaults,
 * whereas a call in the wrong direction, a write without an element or a foreign element in a list
 * throws.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <utility>
#include <vector>

#include <xercesc/dom/DOM.hpp>

#include "io/document_serializer.h"
#include "support/test_helpers.h"
#include "util/xml_document.h"
#include "util/xml_string.h"
#include "util/xml_tree.h"

namespace pelarn {
namespace {

using xercesc::DOMElement;

enum class shade { light = 0, dark = 2 };

// One object element of an in-memory document, with a writer and a reader on it.
class document_serializer_test : public ::testing::Test {
protected:
    // The last argument sets the direction: true makes a serializer that writes, false one that
    // reads. Both are given the same element.
    document_serializer_test()
        : file_("urn:pelarn:document", "pelarn-document"),
          element_(&append_element(file_.root(), "object")),
          writer_(element_, nullptr, true),
          reader_(element_, nullptr, false)
    {
    }

    // Appends a node that files do not normally hold, to see how readers treat it.
    void append_comment(DOMElement* parent) { parent->appendChild(file_.dom().createComment(xml_string("note").c_str())); }
    // Adds an element whose tag is not an item tag of any list kind, so list readers are expected
    // to refuse it.
    void append_foreign(DOMElement* parent) { append_element(*parent, "foo"); }

    // Members are initialised in this order, and the order matters: element_ is created inside
    // file_, and both serializers are built from element_. Being first, file_ is also destroyed
    // last.
    xml_document file_;
    DOMElement* element_;
    document_serializer writer_;
    document_serializer reader_;
};

TEST_F(document_serializer_test, every_value_type_reads_back_what_was_written)
{
    matrix m;
    m(0, 3) = 5.0f;
    m(2, 1) = -0.25f;
    const trs_transform t(vector(1, 2, 3), quaternion(0.5f, 0.5f, 0.5f, 0.5f), vector(2, 2, 2));
    // The text mixes non-ASCII letters with XML markup characters. They have to survive the
    // conversion to the UTF-16 strings of the DOM and back.
    writer_.write_property("text", std::string("äö <&> \"quoted\""));
    writer_.write_property("flag", true);
    writer_.write_property("count", -12);
    // 0.1 has no exact binary form, and the read below compares with ==, so the written digits
    // must be enough to restore the very same float.
    writer_.write_property("ratio", 0.1f);
    writer_.write_property("position", vector(0.5f, -1.0f, 1e-3f));
    writer_.write_property("tint", color_t<float>(0.2f, 0.4f, 0.6f));
    writer_.write_property("transform", m);
    writer_.write_property("joint", t);
    writer_.write_property("shade", shade::dark);

    // Read in another order than written: values are found by name.
    EXPECT_EQ(reader_.read_property("shade", shade::light), shade::dark);
    // The default given to each read differs from the value written, so a lookup that silently
    // fell back to the default would fail the test.
    EXPECT_EQ(reader_.read_property("joint", trs_transform()), t);
    EXPECT_EQ(reader_.read_property("transform", matrix()), m);
    EXPECT_EQ(reader_.read_property("tint", color_t<float>()), color_t<float>(0.2f, 0.4f, 0.6f));
    EXPECT_EQ(reader_.read_property("position", vector()), vector(0.5f, -1.0f, 1e-3f));
    EXPECT_EQ(reader_.read_property("ratio", 0.0f), 0.1f);
    EXPECT_EQ(reader_.read_property("count", 0), -12);
    EXPECT_TRUE(reader_.read_property("flag", false));
    EXPECT_EQ(reader_.read_property("text", std::string()), "äö <&> \"quoted\"");
}

TEST_F(document_serializer_test, property_serves_both_directions)
{
    // The same property() call stores the variable when made on a writer and assigns to it when
    // made on a reader, which lets one function describe both saving and loading.
    std::string name = "written";
    bool select = true;
    writer_.property("name", name, std::string("no name"));
    writer_.property("select", select, false);
    // Both variables are changed before reading; otherwise a reader that left them alone would
    // pass.
    name = "changed";
    select = false;
    reader_.property("name", name, std::string("no name"));
    reader_.property("select", select, false);
    EXPECT_EQ(name, "written");
    EXPECT_TRUE(select);
    // An absent property assigns the default. It does not leave the variable as it was: "written"
    // is replaced by "no name".
    reader_.property("absent", name, std::string("no name"));
    EXPECT_EQ(name, "no name");
}

TEST_F(document_serializer_test, absent_or_empty_values_read_as_the_default)
{
    // An empty string still produces an element, just one without text. For numbers, flags,
    // vectors and enums that counts the same as no element at all.
    writer_.write_property("empty", std::string());
    for (const char* name : {"empty", "absent"}) {
        EXPECT_EQ(reader_.read_property(name, 7), 7) << name;
        EXPECT_EQ(reader_.read_property(name, 2.5f), 2.5f) << name;
        EXPECT_TRUE(reader_.read_property(name, true)) << name;
        EXPECT_EQ(reader_.read_property(name, vector(1, 2, 3)), vector(1, 2, 3)) << name;
        EXPECT_EQ(reader_.read_property(name, shade::dark), shade::dark) << name;
    }
    // A present empty string is a value; an absent one is not.
    EXPECT_EQ(reader_.read_property("empty", std::string("default")), "");
    EXPECT_EQ(reader_.read_property("absent", std::string("default")), "default");
}

TEST_F(document_serializer_test, text_that_does_not_parse)
{
    // Property text carries no type, so strings are a way to plant any text; the type asked for
    // when reading decides how it is parsed.
    writer_.write_property("bad_int", std::string("twelve"));
    writer_.write_property("bad_bool", std::string("2"));
    writer_.write_property("short_vector", std::string("1 2"));
    EXPECT_EQ(reader_.read_property("bad_int", 5), 5);
    EXPECT_TRUE(reader_.read_property("bad_bool", true));
    // A composite starts from zero, not from the default, once any text is present.
    EXPECT_EQ(reader_.read_property("short_vector", vector(9, 9, 9)), vector(1, 2, 0));
}

TEST_F(document_serializer_test, the_first_of_two_equal_names_is_read)
{
    // Writing a name again appends a second element and does not overwrite the first. Since reads
    // stop at the first match, the value 2 is unreachable by name, so a writer should use each
    // name once per element.
    writer_.write_property("twice", 1);
    writer_.write_property("twice", 2);
    EXPECT_EQ(reader_.read_property("twice", 0), 1);
    EXPECT_EQ(child_elements(*element_).size(), 2u);
}

TEST_F(document_serializer_test, elements_and_their_text)
{
    writer_.write_property("f", 0.1f);
    writer_.write_property("v", vector(0.1f, 0.2f, 0.3f));
    writer_.write_reference("nothing", nullptr);
    const auto children = child_elements(*element_);
    ASSERT_EQ(children.size(), 3u);
    EXPECT_EQ(local_name_of(*children[0]), "property");
    EXPECT_EQ(attribute_of(*children[0], "name"), "f");
    // A lone float is written with nine significant digits, enough to restore any float, while the
    // components of a vector use a shorter form. The same 0.1f therefore appears as "0.100000001"
    // here and as "0.1" in the next line.
    EXPECT_EQ(text_of(*children[0]), "0.100000001");
    EXPECT_EQ(text_of(*children[1]), "0.1 0.2 0.3");
    EXPECT_EQ(local_name_of(*children[2]), "reference");
    // A null reference is written out as the word "null" rather than left away. It reads back as
    // nullptr just like an absent one, so has_reference() is needed to tell the two apart.
    EXPECT_EQ(text_of(*children[2]), "null");
    EXPECT_EQ(reader_.read_reference<document_data>("nothing"), nullptr);
    EXPECT_EQ(reader_.read_reference<document_data>("absent"), nullptr);
    // Kinds are told apart: a reference is no property.
    EXPECT_TRUE(reader_.has_reference("nothing"));
    EXPECT_FALSE(reader_.has_property("nothing"));
}

TEST_F(document_serializer_test, direction_and_emptiness_are_enforced)
{
    // A serializer without an element is called empty. It still has a direction, as the last
    // argument shows.
    const document_serializer empty_reader(nullptr, nullptr, false);
    const document_serializer empty_writer(nullptr, nullptr, true);
    EXPECT_THROW_MESSAGE(reader_.write_property("x", 1), std::logic_error, "not serializing");
    EXPECT_THROW_MESSAGE(writer_.read_property("x", 1), std::logic_error, "not deserializing");
    // Asking whether a list exists counts as reading, so a writer refuses it as well.
    EXPECT_THROW_MESSAGE(writer_.has_list("x"), std::logic_error, "not deserializing");
    EXPECT_THROW_MESSAGE(empty_writer.write_property("x", 1), std::logic_error, "empty serializer");
    // This reader is both empty and facing the wrong way, and the message names the emptiness:
    // that check comes before the one for direction.
    EXPECT_THROW_MESSAGE(empty_reader.write_property("x", 1), std::logic_error, "empty serializer");
    EXPECT_THROW_MESSAGE(empty_reader.write_list<int>("x"), std::logic_error, "empty serializer");
    // Reading from an empty serializer is no error, in either mode.
    EXPECT_EQ(empty_writer.find_element("property", "x"), nullptr);
    EXPECT_FALSE(empty_reader.is_importing());
}

TEST_F(document_serializer_test, an_absent_sub_object_reads_as_defaults)
{
    // On a writer, sub_object() creates the child element and returns a serializer for it. "depth"
    // is then written at two levels, 4 outside and 5 inside, so that a search reaching into the
    // wrong level would show.
    document_serializer settings = writer_.sub_object("settings");
    settings.write_property("depth", 4);
    settings.sub_object("inner").write_property("depth", 5);

    const document_serializer read_settings = reader_.sub_object("settings");
    EXPECT_TRUE(read_settings.is_deserializing());
    EXPECT_EQ(read_settings.read_property("depth", 0), 4);
    EXPECT_EQ(read_settings.sub_object("inner").read_property("depth", 0), 5);
    EXPECT_EQ(reader_.read_property("depth", 0), 0); // only direct children are searched

    // A missing sub-object is no error: the result is an empty reader, so loading code can descend
    // into settings that a file lacks and receive its defaults without testing for them first.
    document_serializer absent = reader_.sub_object("absent");
    EXPECT_EQ(absent.element(), nullptr);
    EXPECT_EQ(absent.read_property("depth", 3), 3);
    EXPECT_EQ(absent.read_reference<document_data>("r"), nullptr);
    EXPECT_FALSE(absent.read_reflist<document_data>("r").has_more());
    EXPECT_FALSE(absent.read_list<int>("l").has_more());
    // has_more() is simply false for an absent list, so a reading loop is skipped, but count() has
    // no element to count in and throws. Ask has_more() or check for the list before calling
    // count().
    EXPECT_THROW_MESSAGE(absent.read_list<int>("l").count(), std::logic_error, "no items");
    EXPECT_THROW_MESSAGE(absent.read_sub_object_list("s").count(), std::logic_error, "no items");
    EXPECT_THROW_MESSAGE(absent.write_property("depth", 1), std::logic_error, "empty serializer");
}

TEST_F(document_serializer_test, lists_read_their_items_in_order)
{
    // The list element is created by write_list() itself and filled by add(), which is why the
    // unused "empty" list below still exists in the document.
    auto floats = writer_.write_list<float>("floats");
    floats.add(1.5f);
    floats.add(-0.1f);
    auto points = writer_.write_list<vector>("points");
    points.add(vector(1, 2, 3));
    auto flags = writer_.write_list<bool>("flags");
    flags.add(true);
    flags.add(false);
    writer_.write_list<int>("empty");

    auto read_floats = reader_.read_list<float>("floats");
    EXPECT_EQ(read_floats.count(), 2);
    // next() gives the raw text of an item and next_value() the parsed value. Both move the same
    // position forward, so one call of each uses up the two items.
    EXPECT_EQ(read_floats.next(), "1.5");
    EXPECT_EQ(read_floats.next_value(), -0.1f);
    EXPECT_FALSE(read_floats.has_more());
    EXPECT_THROW_MESSAGE(read_floats.next(), std::logic_error, "no more item");

    // Each read_list() call returns a new reader that starts at the first item again.
    EXPECT_EQ(reader_.read_list<vector>("points").next_value(), vector(1, 2, 3));
    auto read_flags = reader_.read_list<bool>("flags");
    EXPECT_TRUE(read_flags.next_value());
    EXPECT_FALSE(read_flags.next_value());
    // An empty list has a count of 0; the absent list at the end of the test throws for the same
    // question.
    EXPECT_EQ(reader_.read_list<int>("empty").count(), 0);
    EXPECT_FALSE(reader_.read_list<int>("empty").has_more());
    EXPECT_THROW_MESSAGE(reader_.read_list<int>("absent").next(), std::logic_error, "no more item");
    EXPECT_THROW_MESSAGE(reader_.read_list<int>("absent").count(), std::logic_error, "no items");
}

TEST_F(document_serializer_test, a_list_item_that_does_not_parse_reads_as_zero)
{
    // The items are written as strings and read as other types, which works because the list does
    // not check the type it was written with.
    auto texts = writer_.write_list<std::string>("values");
    texts.add("abc");
    texts.add("1 2");
    auto ints = reader_.read_list<int>("values");
    // Unlike read_property(), a list read takes no default, so "abc" turns into 0. The vector
    // reader below starts anew at the same first item and gives a zero vector.
    EXPECT_EQ(ints.next_value(), 0);
    EXPECT_EQ(reader_.read_list<vector>("values").next_value(), vector());
}

TEST_F(document_serializer_test, list_readers_step_over_comments_and_stop_at_foreign_elements)
{
    auto items = writer_.write_list<int>("items");
    items.add(1);
    // The reader finds the very DOM element that the writer is still adding to. Its children end
    // up as 1, a comment, 2 and a foreign element.
    DOMElement* list = reader_.find_element("list", "items");
    append_comment(list);
    items.add(2);
    append_foreign(list);

    auto read = reader_.read_list<int>("items");
    // count() is not the number of values to expect here: it gives 4, but only two calls of
    // next_value() succeed. Loops should run on has_more().
    EXPECT_EQ(read.count(), 4); // every child node counts
    EXPECT_EQ(read.next_value(), 1);
    EXPECT_EQ(read.next_value(), 2);
    EXPECT_THROW_MESSAGE(read.next(), std::runtime_error, "invalid element found");
    // The reader stays on the last good item.
    EXPECT_TRUE(read.has_more());
    EXPECT_THROW_MESSAGE(read.next(), std::runtime_error, "invalid element found");
}

TEST_F(document_serializer_test, reference_lists)
{
    auto refs = writer_.write_reflist<document_data>("refs");
    // Null references get an item of their own, so the length of the list and the places of its
    // other entries are kept.
    refs.add(nullptr);
    refs.add(nullptr);
    const auto items = child_elements(*reader_.find_element("reflist", "refs"));
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(local_name_of(*items[0]), "refitem");
    EXPECT_EQ(text_of(*items[0]), "null");

    auto read = reader_.read_reflist<document_data>("refs");
    int read_count = 0;
    // The loop has to ask has_more(), because nullptr is a valid item here and does not mark the
    // end.
    while (read.has_more()) {
        EXPECT_EQ(read.next(), nullptr);
        ++read_count;
    }
    EXPECT_EQ(read_count, 2);
    EXPECT_THROW_MESSAGE(read.next(), std::logic_error, "no more item");
    auto absent = reader_.read_reflist<document_data>("absent");
    EXPECT_FALSE(absent.has_more());
    EXPECT_THROW_MESSAGE(absent.next(), std::logic_error, "no more item");
}

TEST_F(document_serializer_test, reference_lists_stop_at_any_foreign_node)
{
    writer_.write_reflist<document_data>("with_comment").add(nullptr);
    append_comment(reader_.find_element("reflist", "with_comment"));
    auto commented = reader_.read_reflist<document_data>("with_comment");
    EXPECT_EQ(commented.next(), nullptr);
    // has_more() tells that another node follows, not that it is a usable item. A loop over this
    // list therefore ends in an exception instead of stopping quietly. Value lists and sub-object
    // lists step over such a comment.
    EXPECT_TRUE(commented.has_more());
    EXPECT_THROW_MESSAGE(commented.next(), std::runtime_error, "not a element node found in <reflist>");

    writer_.write_reflist<document_data>("with_element");
    append_foreign(reader_.find_element("reflist", "with_element"));
    auto foreign = reader_.read_reflist<document_data>("with_element");
    EXPECT_THROW_MESSAGE(foreign.next(), std::runtime_error, "invalid element found");
    // The failed call does not move the reader, so asking again meets the same element and gives
    // the same error.
    EXPECT_THROW_MESSAGE(foreign.next(), std::runtime_error, "invalid element found");
}

TEST_F(document_serializer_test, sub_object_lists)
{
    auto parts = writer_.write_sub_object_list("parts");
    for (int i = 0; i < 3; ++i) {
        // Each add() appends a fresh child and returns a writer for it, so all three can use the
        // property name "index" without clashing.
        document_serializer part = parts.add();
        EXPECT_TRUE(part.is_serializing());
        part.write_property("index", i);
    }
    DOMElement* list = reader_.find_element("sub-object-list", "parts");
    // Items of a sub-object list have no name to be found by; they are told apart by their
    // position alone.
    EXPECT_EQ(attribute_of(*child_elements(*list)[0], "name"), "");
    append_comment(list);
    append_foreign(list);

    auto read = reader_.read_sub_object_list("parts");
    // Three sub-objects, the comment and the foreign element make five child nodes.
    EXPECT_EQ(read.count(), 5);
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(read.has_more());
        // The default of -1 lies outside the indexes 0 to 2, so an item lost or read in the wrong
        // place cannot pass.
        EXPECT_EQ(read.next().read_property("index", -1), i);
    }
    // The reader steps over the comment first; it is the foreign element behind it that is
    // refused.
    EXPECT_THROW_MESSAGE(read.next(), std::runtime_error, "invalid element found");
    EXPECT_TRUE(read.has_more());

    auto absent = reader_.read_sub_object_list("absent");
    EXPECT_FALSE(absent.has_more());
    EXPECT_THROW_MESSAGE(absent.next(), std::logic_error, "no more item");
    EXPECT_TRUE(reader_.has_sub_object_list("parts"));
    // The tag is part of the lookup: a sub-object list does not answer to a question for a
    // sub-object of the same name.
    EXPECT_FALSE(reader_.has_sub_object("parts"));
}


// An object element of a file read into the compact tree, as documents are opened.
xml_tree object_tree(const std::string& children)
{
    // Wraps the given markup, unescaped, in one object element below the root. It must be
    // well-formed, and top(tree, 1) then gives that object element.
    return xml_tree::read_memory("<pelarn-document xmlns=\"urn:pelarn:document\"><object classname=\"mesh\" id=\"id1\">" +
                                     children + "</object></pelarn-document>",
                                 "test", nullptr);
}

TEST(document_serializer_tree_test, properties_read_in_or_near_their_order_cost_a_few_comparisons_each)
{
    const int count = 400;
    std::string children;
    for (int i = 0; i < count; ++i)
        children += "<property name=\"p" + std::to_string(i) + "\">" + std::to_string(i) + "</property>";
    const xml_tree tree = object_tree(children);
    const document_serializer reader(document_node::top(tree, 1), nullptr, false);
    // One property read ahead of its turn, the rest in order, each asked whether it
    // is there first, and properties of a newer version that the file lacks.
    EXPECT_EQ(reader.read_property("p300", -1), 300);
    // p300 comes up again at its regular place, so a property read ahead of its turn must stay
    // findable.
    for (int i = 0; i < count; ++i) {
        const std::string name = "p" + std::to_string(i);
        ASSERT_TRUE(reader.has_property(name));
        ASSERT_EQ(reader.read_property(name, -1), i);
        // The absent name is a new one in each turn, so remembering the last miss does not help.
        // The lookup has to be cheap for names not seen before.
        ASSERT_EQ(reader.read_property("absent" + std::to_string(i), -1), -1);
    }
    // A walk from the first child for each of these 1,201 lookups compares about
    // 180,000 children.
    EXPECT_LE(reader.lookup_cost(), 10u * count) << reader.lookup_cost();
}

TEST(document_serializer_tree_test, lookups_give_the_first_match_in_any_order)
{
    // Repeated names, one name under several tags, a nameless element, comments and
    // text between elements.
    const xml_tree tree = object_tree(
        "<property name=\"a\">1</property><!-- note --><property name=\"b\">2</property>"
        "<reference name=\"a\">id2</reference><property name=\"a\">3</property>text"
        "<property>4</property><property name=\"c\">5</property><property name=\"b\">6</property>"
        "<sub-object name=\"c\"/><property name=\"d\">7</property><property name=\"\">8</property>");
    const document_node object = document_node::top(tree, 1);
    using key = std::pair<std::string, std::string>;
    // Keys 0 to 6 each match a child and keys 7 to 11 match none; the sequences below refer to
    // them by index. Key 6 asks for an empty name and finds the property without a name attribute,
    // which stands before "c", so even the first sequence ends with a step back.
    const std::vector<key> keys = {{"property", "a"}, {"property", "b"}, {"reference", "a"}, {"property", "c"},
                                   {"sub-object", "c"}, {"property", "d"}, {"property", ""}, {"property", "e"},
                                   {"reference", "b"}, {"list", "a"}, {"reflist", "a"}, {"sub-object-list", "b"}};
    const auto sequence = [&](std::initializer_list<int> order) {
        std::vector<key> s;
        for (const int i : order) s.push_back(keys[i]);
        return s;
    };
    std::vector<std::vector<key>> sequences = {
        sequence({0, 1, 2, 3, 4, 5, 6}),           // in order
        sequence({6, 5, 4, 3, 2, 1, 0}),           // backwards
        sequence({0, 0, 1, 1, 2, 2, 3, 3}),        // each asked twice
        sequence({7, 0, 8, 1, 9, 2, 7, 3}),        // missing ones between
        sequence({3, 0, 1, 2, 4, 5, 6, 0, 1, 3}),  // one ahead, then in order, then again
        sequence({5, 9, 0, 1, 2, 3, 4, 5, 6, 7}),  // the last first, then all in order
        sequence({10, 11, 9, 0, 2, 4, 10, 1, 3}),  // more tags than are remembered
    };
    // The seed is fixed, so a given standard library produces the same 20 sequences of 30 lookups
    // in each run and a failure can be repeated.
    std::mt19937 random(7);
    std::uniform_int_distribution<int> pick(0, static_cast<int>(keys.size()) - 1);
    for (int s = 0; s < 20; ++s) {
        std::vector<key> order;
        for (int i = 0; i < 30; ++i) order.push_back(keys[pick(random)]);
        sequences.push_back(order);
    }
    for (std::size_t s = 0; s < sequences.size(); ++s) {
        // Each sequence gets a new reader, because what a reader remembers from earlier lookups is
        // what the order puts to the test.
        const document_serializer reader(object, nullptr, false);
        for (std::size_t i = 0; i < sequences[s].size(); ++i) {
            const auto& [tag, name] = sequences[s][i];
            // The node is asked directly, and its answer is the reference that the serializer's
            // lookup must match.
            const document_node expected = object.find_child(tag, name);
            const document_node found = reader.find_node(tag, name);
            ASSERT_EQ(found.is_null(), expected.is_null()) << "sequence " << s << ", lookup " << i;
            if (!expected.is_null()) {
                // Indexes are compared, not values, so that two children with equal tag and name
                // are told apart. They are compared only when there is a node on both sides.
                ASSERT_EQ(found.index(), expected.index()) << "sequence " << s << ", lookup " << i;
            }
        }
    }
    // The walk itself, for the cases that matter most.
    const document_serializer reader(object, nullptr, false);
    // The first "b" holds 2 and a later one 6. The next call asks for "a", which stands before
    // "b", so the reader must be able to go back.
    EXPECT_EQ(reader.read_property("b", 0), 2);
    EXPECT_EQ(reader.read_property("a", 0), 1);
    EXPECT_EQ(reader.read_property("c", 0), 5);
    // A property without a name attribute counts as having an empty name. It precedes the one with
    // name="", so 4 is found and not 8.
    EXPECT_EQ(reader.read_property("", 0), 4);
    EXPECT_TRUE(reader.has_sub_object("c"));
    EXPECT_FALSE(reader.has_list("a"));
}

} // namespace
} // namespace pelarn
