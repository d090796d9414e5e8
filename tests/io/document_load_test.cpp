// Opening a file: one progress run, and a file that cannot be loaded leaves the
// open document as it was.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>

#include "core/document.h"
#include "core/history.h"
#include "core/static_object_registry.h"
#include "io/io_test_types.h"
#include "io/pelarn_file_handler.h"
#include "models/group_model.h"
#include "models/root_model.h"
#include "support/test_helpers.h"
#include "util/slot_pool.h"

namespace pelarn::test {
namespace {

namespace fs = std::filesystem;

class document_load_test : public ::testing::Test {
protected:
    void SetUp() override
    {
        handler_ = new pelarn_file_handler;
        doc().add_file_handler(handler_);
        doc().init();
        dir_ = make_temp_dir("pelarn_load_");
    }
    void TearDown() override
    {
        doc().init();
        doc().remove_file_handler(handler_);
        delete handler_;
        fs::remove_all(dir_);
    }

    static document& doc() { return document::instance(); }
    std::string path(const std::string& name) const { return dir_ + "/" + name; }

    // An open document with two named items, saved once and then changed.
    void open_a_document()
    {
        for (const char* name : {"chair", "table"}) {
            auto* leaf = new io_leaf;
            leaf->set_name(name);
            doc().add_data(leaf);
        }
        doc().save(path("room.pelarn"));
        doc().data_list()[1]->set_name("desk");
        ASSERT_TRUE(doc().is_modified());
    }

    std::vector<std::string> names() const
    {
        std::vector<std::string> result;
        for (document_data* d : doc().data_list()) result.push_back(d->name());
        return result;
    }

    void expect_document_untouched()
    {
        EXPECT_EQ(names(), (std::vector<std::string>{"chair", "desk"}));
        EXPECT_EQ(doc().filename(), path("room.pelarn"));
        EXPECT_TRUE(doc().is_modified());
        EXPECT_EQ(doc().io_progress(), 100);
        EXPECT_EQ(doc().recent_files().front(), path("room.pelarn"));
    }

    void write(const std::string& name, const std::string& text)
    {
        std::ofstream(path(name)) << text;
    }

private:
    pelarn_file_handler* handler_ = nullptr;
    std::string dir_;
};

// Whether the system gives huge pages to memory that asks for them.
bool huge_pages_offered()
{
    const std::string setting = read_file("/sys/kernel/mm/transparent_hugepage/enabled");
    return setting.find("[always]") != std::string::npos || setting.find("[madvise]") != std::string::npos;
}

// An open counts the group models of the file first and readies their pool: those
// that fill whole huge pages are made on them; closing gives every block back.
TEST_F(document_load_test, the_group_models_of_a_file_are_made_on_huge_pages_readied_for_them)
{
    slot_pool* pool = slot_pool::class_pool("group_model");
    if (!pool) GTEST_SKIP() << "group models keep a heap block each under the address sanitizer";
    struct open_case {
        int groups;
        bool on_huge_pages;
    };
    // 256 group models fill far less than a huge page; 9,000 more than one.
    for (const open_case& c : {open_case{256, false}, open_case{9000, true}}) {
        SCOPED_TRACE(c.groups);
        doc().init();
        history::instance().suspend();
        for (int i = 0; i < c.groups; ++i) {
            auto* g = new group_model;
            g->set_name("group " + std::to_string(i));
            doc().add_data(g);
        }
        history::instance().resume();
        doc().save(path("groups.pelarn"));
        doc().init();
        history::instance().clear();
        EXPECT_EQ(pool->block_count(), 0u);
        doc().load(path("groups.pelarn"));
        if (c.on_huge_pages) {
            EXPECT_GE(pool->mapped_bytes(), slot_pool::block_bytes);
            // The system's map of the process shows the pages the models lie on.
            const auto models = doc().data_list();
            std::size_t on_huge_pages = 0;
            for (const memory_mapping& m : memory_mappings()) {
                const bool holds_a_model = std::any_of(models.begin(), models.end(), [&m](const document_data* d) {
                    const auto at = reinterpret_cast<std::uintptr_t>(d);
                    return m.begin <= at && at < m.end;
                });
                if (holds_a_model) on_huge_pages += m.huge_page_bytes;
            }
            if (huge_pages_offered()) {
                EXPECT_GE(on_huge_pages, slot_pool::block_bytes);
            }
        } else {
            EXPECT_EQ(pool->mapped_bytes(), 0u);
        }
        const std::vector<std::string> read = names();
        ASSERT_EQ(read.size(), static_cast<std::size_t>(c.groups));
        for (int i = 0; i < c.groups; ++i) ASSERT_EQ(read[static_cast<std::size_t>(i)], "group " + std::to_string(i));
        doc().init();
        history::instance().clear();
        EXPECT_EQ(pool->block_count(), 0u);
    }
}

TEST_F(document_load_test, an_open_is_one_progress_run_from_0_to_100)
{
    // The open document is kept aside before the load; that copy is no file
    // operation of the user's and shows no progress of its own.
    open_a_document();
    std::vector<int> progress;
    boost::signals2::scoped_connection c = doc().property_changed.connect([&](const property_event_args& e) {
        if (e.name() == "io_progress") progress.push_back(doc().io_progress());
    });
    doc().load(path("room.pelarn"));
    ASSERT_FALSE(progress.empty());
    EXPECT_EQ(std::count(progress.begin(), progress.end(), 0), 1);
    EXPECT_EQ(progress.front(), 0);
    EXPECT_EQ(progress.back(), 100);
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
    EXPECT_EQ(names(), (std::vector<std::string>{"chair", "table"}));
}

TEST_F(document_load_test, a_malformed_file_fails_before_the_document_changes)
{
    open_a_document();
    int initializing = 0;
    boost::signals2::scoped_connection c = doc().initializing.connect([&](event_args) { ++initializing; });
    write("broken.pelarn", "<pelarn-document xmlns=\"urn:pelarn:document\"><object");
    EXPECT_THROW(doc().load(path("broken.pelarn")), std::runtime_error);
    EXPECT_EQ(initializing, 0);
    expect_document_untouched();
    EXPECT_GT(history::instance().count(), 0);  // nothing was reset, the undo steps stay
}

TEST_F(document_load_test, a_missing_file_fails_before_the_document_changes)
{
    open_a_document();
    EXPECT_THROW(doc().load(path("nowhere.pelarn")), std::runtime_error);
    expect_document_untouched();
}

TEST_F(document_load_test, an_object_refusing_its_content_puts_the_old_document_back)
{
    open_a_document();
    const std::string loading_before = doc().loading_filename();
    write("refusing.pelarn",
          "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
          "<pelarn-document xmlns=\"urn:pelarn:document\" version=\"0.3.5\">\n"
          "  <object classname=\"io_leaf\" id=\"id1\"><property name=\"name\">first</property></object>\n"
          "  <object classname=\"io_refusing\" id=\"id2\"><property name=\"refuse\">1</property></object>\n"
          "</pelarn-document>\n");
    try {
        doc().load(path("refusing.pelarn"));
        FAIL() << "the load should fail";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("refused content"), std::string::npos) << e.what();
    }
    expect_document_untouched();
    EXPECT_EQ(doc().loading_filename(), loading_before);
}

// A file bringing a text that no document can carry, or a text in a form this
// program does not write, is refused naming the object and the property; the open
// document stays. Each fixture is one small file in which "$form" and "$text" stand
// for a form and an escape: with "bytes" and "%E9" it opens, so its refusal comes
// from them alone.
struct refused_text_case {
    const char* label;
    std::string content;
    std::string form;
    std::string escape;
    std::string refusal;
};

void PrintTo(const refused_text_case& c, std::ostream* os) { *os << c.label; }

const std::string name_rule_refusal = "holds NUL, U+FFFE or U+FFFF, which a document cannot carry";

// An object whose property holds "<start>$text" in the form "$form".
std::string object_with(const std::string& class_name, const std::string& property, const std::string& start)
{
    return "<object classname=\"" + class_name + "\" id=\"id1\"><property form=\"$form\" name=\"" + property +
           "\">" + start + "$text</property></object>";
}

// A skeleton whose second joint's name is "knee$text".
const std::string two_joints =
    "<object classname=\"skeleton\" id=\"id1\"><property name=\"name\">legs</property>"
    "<sub-object-list name=\"joints\">"
    "<sub-object><property name=\"id\">0</property><property name=\"name\">hip</property></sub-object>"
    "<sub-object><property name=\"id\">1</property><property form=\"$form\" name=\"name\">knee$text</property>"
    "<property name=\"parent_id\">0</property></sub-object></sub-object-list></object>";

const std::vector<refused_text_case> refused_texts = {
    {"mesh_name", object_with("polygon_mesh", "name", "r"), "bytes", "%EF%BF%BE",
     "polygon_mesh \"r%EF%BF%BE\" (id1): property \"name\" " + name_rule_refusal},
    {"material_name", object_with("normal_material", "name", "m"), "bytes", "%EF%BF%BF",
     "normal_material \"m%EF%BF%BF\" (id1): property \"name\" " + name_rule_refusal},
    {"skeleton_name", object_with("skeleton", "name", "s"), "bytes", "%EF%BF%BE",
     "skeleton \"s%EF%BF%BE\" (id1): property \"name\" " + name_rule_refusal},
    {"joint_name", two_joints, "bytes", "%EF%BF%BF",
     "skeleton \"legs\" (id1), \"joints\" item 2 \"knee%EF%BF%BF\": property \"name\" " + name_rule_refusal},
    {"joint_name_with_a_bad_escape", two_joints, "bytes", "%zz",
     "skeleton \"legs\" (id1), \"joints\" item 2 \"knee%zz\": property \"name\" is not in the form \"bytes\": "
     "a \"%\" must be followed by the two hex digits of \"%\" or of a byte from 80 on"},
    {"root_name",
     "<static-object name=\"root_model\"><property form=\"$form\" name=\"name\">root$text</property></static-object>",
     "bytes", "%EF%BF%BE", "static object \"root_model\": property \"name\" " + name_rule_refusal},
    {"texture_file_name", object_with("texture_image", "filename", "t.png"), "bytes", "%EF%BF%BF",
     "texture_image (id1): property \"filename\" " + name_rule_refusal},
    {"empty_form", object_with("polygon_mesh", "name", "r"), "", "%E9",
     "polygon_mesh \"r%E9\" (id1): property \"name\" has the form \"\", which this program does not write: it "
     "writes \"bytes\" or none"},
};

class refused_text_load_test : public document_load_test, public ::testing::WithParamInterface<refused_text_case> {
protected:
    // The root model is the document's one static object with a name of its own.
    void SetUp() override
    {
        document_load_test::SetUp();
        static_object_registry::instance().add_static_object(model::root());
    }
    void TearDown() override
    {
        static_object_registry::instance().remove_static_object(model::root());
        document_load_test::TearDown();
    }

    std::string file_of(const std::string& form, const std::string& escape) const
    {
        std::string content = GetParam().content;
        for (const auto& [mark, text] : {std::pair<std::string, std::string>{"$form", form}, {"$text", escape}}) {
            std::size_t at = 0;
            while ((at = content.find(mark, at)) != std::string::npos) {
                content.replace(at, mark.size(), text);
                at += text.size();
            }
        }
        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
               "<pelarn-document xmlns=\"urn:pelarn:document\" version=\"0.3.5\">\n" + content +
               "\n</pelarn-document>\n";
    }
};

TEST_P(refused_text_load_test, is_refused_naming_the_object_and_the_property_and_the_document_stays)
{
    write("taken.pelarn", file_of("bytes", "%E9"));
    ASSERT_NO_THROW(doc().load(path("taken.pelarn")));
    doc().init();

    open_a_document();
    write("refused.pelarn", file_of(GetParam().form, GetParam().escape));
    try {
        doc().load(path("refused.pelarn"));
        ADD_FAILURE() << "the load should fail";
    } catch (const std::runtime_error& e) {
        EXPECT_THAT(e.what(), ::testing::HasSubstr(GetParam().refusal));
    }
    expect_document_untouched();
}

INSTANTIATE_TEST_SUITE_P(texts, refused_text_load_test, ::testing::ValuesIn(refused_texts),
                         [](const ::testing::TestParamInfo<refused_text_case>& info) {
                             return std::string(info.param.label);
                         });

} // namespace
} // namespace pelarn::test
