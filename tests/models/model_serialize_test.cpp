// The model file form through the serializer API; the round trip through the native
// file is the file handler's to test.
#include <gtest/gtest.h>

#include <xercesc/dom/DOM.hpp>

#include "io/document_serializer.h"
#include "models/model_test_fixture.h"
#include "support/test_helpers.h"
#include "util/xml_document.h"
#include "core/value_test_helpers.h"

namespace pelarn::test {
namespace {

// Both serializers work on the same DOM element, so a test either serializes a model into it and
// inspects the children, or fills it with write_property and lets a model read it.
class model_serialize_test : public model_test {
protected:
    model_serialize_test()
        : file_("urn:pelarn:document", "pelarn-document"), element_(&append_element(file_.root(), "object"))
    {
    }

    document_serializer writer() { return document_serializer(element_, nullptr, true); }
    document_serializer reader() { return document_serializer(element_, nullptr, false); }

    // "<tag> <name attribute>" of every child element, in order.
    std::vector<std::string> written() const
    {
        std::vector<std::string> list;
        for (const xercesc::DOMElement* e : child_elements(*element_))
            list.push_back(local_name_of(*e) + ' ' + attribute_of(*e, "name"));
        return list;
    }
    // Returns "(absent)" for a missing property, so a failed comparison tells a property that was
    // not written from one written with empty text.
    std::string text_of_property(const std::string& name) const
    {
        for (const xercesc::DOMElement* e : child_elements(*element_)) {
            if (attribute_of(*e, "name") == name) return text_of(*e);
        }
        return "(absent)";
    }
    void write_property(const std::string& name, const std::string& text)
    {
        writer().write_property(name, text);
    }

    // Must stay declared before element_: members are initialised in declaration order, and
    // element_ is appended below this document's root.
    xml_document file_;
    xercesc::DOMElement* element_;
};

TEST_F(model_serialize_test, writes_visibility_expansion_global_matrix_children_then_the_item)
{
    model* parent = add_group("parent", root(), translation(10));
    model* m = add_group("m", parent, translation(1));
    model* c1 = add_group("c1", m);
    model* c2 = add_group("c2", m);
    m->set_visible(false);
    document_serializer s = writer();
    m->serialize(s);
    EXPECT_EQ(written(), (std::vector<std::string>{"property visible", "property expand", "property matrix",
                                                   "reflist children", "property name", "property select"}));
    EXPECT_EQ(text_of_property("visible"), "0");
    EXPECT_EQ(text_of_property("expand"), "1");
    // The matrix is stored column by column, so the translation fills places 13 to 15. The x value
    // is global: 10 from the parent plus 1 of its own gives 11.
    EXPECT_EQ(text_of_property("matrix"), "1 0 0 0 0 1 0 0 0 0 1 0 11 0 0 1 ");
    // The references are joined without a separator, so ids 5 and 6 would read "id5id6".
    EXPECT_EQ(text_of_property("children"), "id" + std::to_string(c1->id()) + "id" + std::to_string(c2->id()));
}

TEST_F(model_serialize_test, missing_properties_read_as_visible_expanded_at_the_origin)
{
    // Each property starts away from its default; otherwise a read that left missing properties
    // alone would pass as well.
    auto* m = new group_model();
    m->set_visible(false);
    m->set_expand(false);
    m->set_transform_matrix(translation(3));
    doc().add_data(m);
    document_serializer s = reader();
    m->serialize(s);
    EXPECT_TRUE(m->visible());
    EXPECT_TRUE(m->expand());
    EXPECT_EQ(m->globalization_matrix(), matrix());
    EXPECT_EQ(item_name(m), "no name");
}

TEST_F(model_serialize_test, the_stored_matrix_is_the_global_one)
{
    model* parent = add_group("parent", root(), translation(10));
    model* m = add_group("m", parent);
    write_property("matrix", "1 0 0 0 0 1 0 0 0 0 1 0 4 0 0 1");
    document_serializer s = reader();
    m->serialize(s);
    EXPECT_EQ(m->globalization_matrix(), translation(4));
    // The local matrix is derived from the stored global one through the parent: 4 - 10 = -6.
    EXPECT_EQ(m->transform_matrix(), translation(-6));
}

TEST_F(model_serialize_test, a_singular_stored_matrix_fails_the_read)
{
    model* m = add_group("m", root());
    // A matrix of zeros has no inverse, and the error must leave serialize instead of being
    // swallowed there.
    write_property("matrix", "0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0");
    document_serializer s = reader();
    EXPECT_THROW_MESSAGE(m->serialize(s), std::invalid_argument, "not a regular matrix");
}

TEST_F(model_serialize_test, reading_a_whole_document_replaces_the_roots_own_properties)
{
    write_property("visible", "0");
    write_property("name", "stored root");
    write_property("matrix", "1 0 0 0 0 1 0 0 0 0 1 0 2 0 0 1");
    document_serializer s = reader();
    root()->serialize(s);
    EXPECT_FALSE(root()->visible());
    EXPECT_EQ(item_name(root()), "stored root");
    // The root has no parent, so the stored global matrix is also its local one.
    EXPECT_EQ(root()->transform_matrix(), translation(2));
}

} // namespace
} // namespace pelarn::test
