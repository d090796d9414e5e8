/*
 * Checks how the registry of static objects adds, finds and removes entries, and that a new
 * document resets them in the order they were added. The registry is one shared instance, so the
 * fixture notes what each test adds and takes it out again in TearDown. Small stub objects stand
 * in for real ones and write their names to a log when reset.
 */
#include "core/static_object_registry.h"

#include <gtest/gtest.h>

#include "core/document.h"
#include "core/static_object.h"
#include "support/test_helpers.h"

namespace pelarn {
namespace {

class counting_static : public static_object {
public:
    // The log is borrowed, not owned, and may be null; it has to outlive the calls to reset.
    explicit counting_static(std::string name, std::vector<std::string>* log = nullptr)
        : name_(std::move(name)), log_(log)
    {
    }
    std::string name() const override { return name_; }
    void serialize(document_serializer&) override {}
    void reset() override
    {
        if (log_) log_->push_back(name_);
    }

private:
    std::string name_;
    std::vector<std::string>* log_;
};

class static_object_registry_test : public ::testing::Test {
protected:
    void TearDown() override
    {
        // Entries left behind would still be found, and reset, in the tests that follow.
        for (static_object* o : added_) registry().remove_static_object(o);
    }
    static static_object_registry& registry() { return static_object_registry::instance(); }
    void add(static_object* o)
    {
        // The registry goes first: if it throws, the object is not noted and TearDown does not try
        // to remove it.
        registry().add_static_object(o);
        added_.push_back(o);
    }

private:
    std::vector<static_object*> added_;
};

TEST_F(static_object_registry_test, finds_the_first_object_of_a_name)
{
    counting_static a("renderer_test_a"), b("renderer_test_b"), twin("renderer_test_a");
    add(&a);
    add(&b);
    add(&twin);
    EXPECT_EQ(registry().find_static_object("renderer_test_b"), &b);
    EXPECT_EQ(registry().find_static_object("renderer_test_a"), &a);
    EXPECT_EQ(registry().find_static_object("nothing of that name"), nullptr);
}

TEST_F(static_object_registry_test, misuse_leaves_the_registry_unchanged)
{
    counting_static a("a");
    add(&a);
    // Taken before the misuse and compared afterwards, so a changed order would be noticed as well
    // as a changed count.
    const auto before = registry().static_objects();
    EXPECT_THROW_MESSAGE(registry().add_static_object(&a), std::invalid_argument, "already added object");
    EXPECT_THROW_MESSAGE(registry().add_static_object(nullptr), std::invalid_argument, "null object");
    counting_static stranger("s");
    EXPECT_THROW_MESSAGE(registry().remove_static_object(&stranger), std::invalid_argument, "not added object");
    EXPECT_EQ(registry().static_objects(), before);
}

TEST_F(static_object_registry_test, a_new_document_resets_every_object_in_order)
{
    std::vector<std::string> log;
    counting_static a("first", &log), b("second", &log);
    add(&a);
    add(&b);
    document::instance().init();
    EXPECT_EQ(log, (std::vector<std::string>{"first", "second"}));
}

} // namespace
} // namespace pelarn
