/*
 * Looks types up by name with find_type and checks what each record holds: its name, its factory,
 * and whether type() of a created instance leads back to it. Records are compared by address, so a
 * name must keep one record throughout the run.
 */
#include "core/object.h"

#include <gtest/gtest.h>
#include <memory>

#include "core/document_data.h"
#include "core/test_item.h"

namespace pelarn {
namespace {

TEST(type_registry, object_is_registered_with_a_factory)
{
    const type_record* record = find_type("object");
    ASSERT_NE(record, nullptr);
    EXPECT_STREQ(record->name, "object");
    ASSERT_NE(record->factory, nullptr);
    std::unique_ptr<object> created(record->factory());
    EXPECT_EQ(created->type(), record);
}

TEST(type_registry, abstract_classes_have_no_factory)
{
    for (const char* name : {"document", "document_data", "history"}) {
        const type_record* record = find_type(name);
        ASSERT_NE(record, nullptr) << name;
        EXPECT_EQ(record->factory, nullptr) << name;
    }
}

TEST(type_registry, unknown_and_differently_cased_names_give_null)
{
    EXPECT_EQ(find_type(""), nullptr);
    EXPECT_EQ(find_type("Object"), nullptr);
    EXPECT_EQ(find_type("no_such_class"), nullptr);
}

TEST(type_registry, instance_reports_its_own_class_not_its_base)
{
    const type_record* record = find_type("test_item");
    ASSERT_NE(record, nullptr);
    std::unique_ptr<object> created(record->factory());
    EXPECT_EQ(created->type(), record);
    EXPECT_NE(dynamic_cast<document_data*>(created.get()), nullptr);
}

TEST(type_registry, a_second_registration_keeps_the_first_record)
{
    // Static, so that the pointer handed to register_type stays valid until the program ends. Were
    // this record to replace the first, its null factory would break the tests that create an
    // object.
    static const type_record impostor{"object", nullptr};
    const type_record* before = find_type("object");
    register_type(&impostor);
    EXPECT_EQ(find_type("object"), before);
}

} // namespace
} // namespace pelarn
