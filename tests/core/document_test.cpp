#include "core/document.h"

#include <filesystem>

#include <gtest/gtest.h>

#include "core/group_memento.h"
#include "core/pelarn_config.h"
#include "core/test_item.h"
#include "io/file_handler.h"
#include "support/test_helpers.h"
#include "util/warnings.h"

namespace pelarn::test {
namespace {

// A file format that adds `items_to_add` new items and can be told to fail.
class fake_handler : public file_handler {
public:
    explicit fake_handler(std::string type, bool can_load = true, bool can_save = true)
        : type_(std::move(type)), can_load_(can_load), can_save_(can_save)
    {
    }
    std::string file_type() const override { return type_; }
    std::string file_type_for_user() const override { return type_ + " files"; }
    bool load_supported() const override { return can_load_; }
    bool save_supported() const override { return can_save_; }
    std::string content_left_out() const override { return left_out; }
    void save(const std::string& path) override
    {
        saved_paths.push_back(path);
        progress_seen.push_back(document::instance().io_progress());
        if (fail) throw std::runtime_error("disk full");
    }
    void load(const std::string& path, bool importing) override
    {
        loaded_paths.push_back(path);
        last_importing = importing;
        progress_seen.push_back(document::instance().io_progress());
        for (int i = 0; i < items_to_add; ++i) document::instance().add_data(new test_item);
        if (fail) throw std::runtime_error("broken file");
    }

    std::vector<std::string> saved_paths;
    std::vector<std::string> loaded_paths;
    std::vector<int> progress_seen;
    bool last_importing = false;
    bool fail = false;
    int items_to_add = 1;
    std::string left_out;

private:
    std::string type_;
    bool can_load_;
    bool can_save_;
};

class document_test : public core_test {
protected:
    void SetUp() override
    {
        core_test::SetUp();
        changing_ = doc().data_list_changing.connect([this](const collection_changed_args<document_data*>& e) {
            changing.push_back(e.changes());
            list_size_while_changing = static_cast<int>(doc().data_list().size());
        });
        changed_ = doc().data_list_changed.connect(
            [this](const collection_changed_args<document_data*>& e) { changed.push_back(e.changes()); });
    }
    void TearDown() override
    {
        for (file_handler* h : added_handlers_) {
            doc().remove_file_handler(h);
            delete h;
        }
        core_test::TearDown();
    }

    fake_handler* add_handler(const std::string& type, bool can_load = true, bool can_save = true)
    {
        auto* h = new fake_handler(type, can_load, can_save);
        doc().add_file_handler(h);
        added_handlers_.push_back(h);
        return h;
    }

    std::vector<std::vector<collection_change<document_data*>>> changing, changed;
    int list_size_while_changing = -1;

private:
    boost::signals2::scoped_connection changing_, changed_;
    std::vector<file_handler*> added_handlers_;
};

TEST_F(document_test, adding_fires_around_the_change_and_records_one_step)
{
    auto* item = new test_item;
    doc().add_data(item);
    ASSERT_EQ(changed.size(), 1u);
    EXPECT_EQ(changed[0][0].item, item);
    EXPECT_EQ(changed[0][0].new_index, 0);
    EXPECT_EQ(changed[0][0].old_index, -1);
    EXPECT_EQ(list_size_while_changing, 0);
    EXPECT_TRUE(doc().contains(item));
    EXPECT_EQ(hist().count(), 1);
    EXPECT_EQ(hist().memento_at(0)->description().rfind("Add data object id:" + std::to_string(item->id()) + " (", 0), 0u);
}

TEST_F(document_test, bad_additions_and_removals_change_nothing)
{
    auto* item = new test_item;
    doc().add_data(item);
    EXPECT_THROW_MESSAGE(doc().add_data(item), std::invalid_argument, "already added data");
    EXPECT_THROW_MESSAGE(doc().add_data(nullptr), std::invalid_argument, "null data");
    EXPECT_THROW_MESSAGE(doc().remove_data(nullptr), std::invalid_argument, "null data");
    test_item outsider;
    EXPECT_THROW_MESSAGE(doc().remove_data(&outsider), std::invalid_argument, "not added data");
    EXPECT_EQ(doc().data_list().size(), 1u);
    EXPECT_EQ(hist().count(), 1);
}

TEST_F(document_test, removing_the_middle_item_reports_its_old_index)
{
    auto* a = new test_item;
    auto* b = new test_item;
    auto* c = new test_item;
    for (auto* i : {a, b, c}) doc().add_data(i);
    changed.clear();
    doc().remove_data(b);
    ASSERT_EQ(changed.size(), 1u);
    EXPECT_EQ(changed[0][0].old_index, 1);
    EXPECT_EQ(changed[0][0].new_index, -1);
    EXPECT_EQ(doc().data_list(), (std::vector<document_data*>{a, c}));
}

// The list keeps each item's position without searching for it: removals from the
// front, the middle and the end, in any mix with additions and with the undo and redo
// of a large group, must report the positions a plain list has, and leave its order.
TEST_F(document_test, every_removal_reports_the_position_a_plain_list_gives_and_keeps_its_order)
{
    std::vector<document_data*> plain;
    changed.clear();
    const auto remove = [&](std::size_t at) {
        document_data* item = plain[at];
        doc().remove_data(item);
        ASSERT_FALSE(changed.empty());
        EXPECT_EQ(changed.back()[0].old_index, static_cast<int>(at));
        plain.erase(plain.begin() + static_cast<std::ptrdiff_t>(at));
    };
    std::uint32_t state = 12345;
    const auto next = [&state](std::size_t bound) {
        state = state * 1664525u + 1013904223u;
        return static_cast<std::size_t>(state >> 8) % bound;
    };
    hist().set_capacity(1000);
    for (int round = 0; round < 3; ++round) {
        for (int i = 0; i < 200; ++i) {
            plain.push_back(new test_item);
            doc().add_data(plain.back());
        }
        for (int i = 0; i < 60; ++i) remove(0);
        for (int i = 0; i < 60; ++i) remove(next(plain.size()));
        for (int i = 0; i < 20; ++i) remove(plain.size() - 1);
        ASSERT_EQ(doc().data_list(), plain);
    }
    // One undo step removes a hundred items from all over the list; undone, they
    // come back at the end, the last removed first.
    std::vector<document_data*> removed;
    {
        history_grouping_scope group("remove many");
        for (int i = 0; i < 100; ++i) {
            const std::size_t at = next(plain.size());
            removed.push_back(plain[at]);
            remove(at);
        }
    }
    const std::vector<document_data*> after_removal = plain;
    ASSERT_TRUE(hist().undo());
    plain.insert(plain.end(), removed.rbegin(), removed.rend());
    EXPECT_EQ(doc().data_list(), plain);
    ASSERT_TRUE(hist().redo());
    EXPECT_EQ(doc().data_list(), after_removal);
    for (document_data* item : removed) EXPECT_FALSE(doc().contains(item));
}

TEST_F(document_test, undoing_a_removal_puts_the_item_back_at_the_end)
{
    auto* a = new test_item;
    auto* b = new test_item;
    doc().add_data(a);
    doc().add_data(b);
    doc().remove_data(a);
    ASSERT_TRUE(hist().undo());
    EXPECT_EQ(doc().data_list(), (std::vector<document_data*>{b, a}));
    ASSERT_TRUE(hist().redo());
    EXPECT_EQ(doc().data_list(), (std::vector<document_data*>{b}));
}

TEST_F(document_test, an_undone_addition_is_owned_and_deleted_by_its_record)
{
    const int live = test_item::live_count;
    doc().add_data(new test_item);
    ASSERT_TRUE(hist().undo());
    EXPECT_TRUE(doc().data_list().empty());
    EXPECT_EQ(test_item::live_count, live + 1);  // the record holds it
    hist().clear();
    EXPECT_EQ(test_item::live_count, live);
}

TEST_F(document_test, clearing_deletes_items_only_after_announcing_it)
{
    const int live = test_item::live_count;
    doc().add_data(new test_item);
    doc().add_data(new test_item);
    int live_when_changed = -1;
    boost::signals2::scoped_connection c = doc().data_list_changed.connect(
        [&](const collection_changed_args<document_data*>&) { live_when_changed = test_item::live_count; });
    changed.clear();
    doc().clear_data();
    ASSERT_EQ(changed.size(), 1u);
    ASSERT_EQ(changed[0].size(), 2u);
    for (const auto& change : changed[0]) EXPECT_EQ(change.old_index, 0);
    EXPECT_EQ(live_when_changed, live + 2);
    EXPECT_EQ(test_item::live_count, live);

    changed.clear();
    doc().clear_data();
    ASSERT_EQ(changed.size(), 1u);
    EXPECT_TRUE(changed[0].empty());
}

// A listener that saves while the document is being emptied (for closing, New or
// Open) would write a half-emptied document over the user's file.
TEST_F(document_test, nothing_is_saved_while_the_document_is_being_cleared)
{
    fake_handler* native = add_handler("pelarn");
    doc().add_data(new test_item);
    doc().set_modified(true);
    bool refused = false;
    boost::signals2::scoped_connection c =
        doc().data_list_changed.connect([&](const collection_changed_args<document_data*>&) {
            EXPECT_TRUE(doc().is_being_cleared());
            EXPECT_THROW_MESSAGE(doc().save("/tmp/scene.pelarn"), std::logic_error,
                                 "the document is being cleared: nothing is saved");
            EXPECT_THROW(doc().save_native("/tmp/part.pelarn", {}, {}), std::logic_error);
            refused = true;
        });
    doc().clear_data();
    EXPECT_TRUE(refused);
    EXPECT_TRUE(native->saved_paths.empty());
    EXPECT_FALSE(doc().is_being_cleared());
    // Clearing is no change of its own: the flag is what it was.
    EXPECT_TRUE(doc().is_modified());
}

TEST_F(document_test, item_events_are_relayed_until_the_item_leaves)
{
    auto* item = new test_item;
    doc().add_data(item);
    std::vector<std::string> relayed;
    boost::signals2::scoped_connection c =
        doc().data_property_changed.connect([&](property_event_args e) { relayed.push_back(e.name()); });
    item->set_value(2.0f);
    item->set_name("box");
    ASSERT_EQ(relayed, (std::vector<std::string>{"value", "name"}));
    {
        history_suspend_scope suspended;
        doc().remove_data(item);
    }
    item->set_value(3.0f);
    EXPECT_EQ(relayed.size(), 2u);
    delete item;
}

TEST_F(document_test, edits_undo_and_redo_mark_the_document_modified)
{
    auto* item = new test_item;
    doc().add_data(item);
    EXPECT_TRUE(doc().is_modified());
    doc().set_modified(false);
    item->set_value(1.0f);
    EXPECT_TRUE(doc().is_modified());

    // After a save, undoing changes the document again: closing must still ask.
    doc().set_modified(false);
    ASSERT_TRUE(hist().undo());
    EXPECT_TRUE(doc().is_modified());
    doc().set_modified(false);
    ASSERT_TRUE(hist().redo());
    EXPECT_TRUE(doc().is_modified());
}

// A group can stay open for long (a script that never closes its own): what is
// recorded into it is unsaved work from the first record on, and again after a save.
TEST_F(document_test, changes_recorded_into_an_open_group_mark_the_document_modified)
{
    auto* item = new test_item;
    doc().add_data(item);
    doc().set_modified(false);
    hist().begin_grouping("left open");
    item->set_value(1.0f);
    EXPECT_TRUE(doc().is_modified());
    doc().set_modified(false);
    item->set_value(2.0f);
    EXPECT_TRUE(doc().is_modified());
    // A change the history does not keep is no record.
    doc().set_modified(false);
    {
        history_suspend_scope suspended;
        item->set_value(3.0f);
    }
    EXPECT_FALSE(doc().is_modified());
    hist().end_grouping();
}

// A save while a group stays open holds what the group recorded so far: closing the
// group later makes those records one step, which is no change of the document, so
// closing the window asks nothing. A record made after the save is unsaved work.
TEST_F(document_test, closing_a_group_whose_changes_were_saved_leaves_the_document_unmodified)
{
    add_handler("pelarn");
    auto* item = new test_item;
    doc().add_data(item);
    for (const bool changed_after_the_save : {false, true}) {
        SCOPED_TRACE(changed_after_the_save);
        hist().begin_grouping("left open");
        item->set_value(item->value() + 1.0f);
        doc().save("/tmp/saved.pelarn");
        ASSERT_FALSE(doc().is_modified());
        if (changed_after_the_save) item->set_value(item->value() + 1.0f);
        const int steps = hist().count();
        hist().end_grouping();
        EXPECT_EQ(hist().count(), steps + 1);
        EXPECT_EQ(doc().is_modified(), changed_after_the_save);
    }
}

// A new or opened document while a group stays open: the group's records point at
// the items the reset deletes, so they go with the rest of the history, and closing
// the group later leaves no step that would undo into freed items.
TEST_F(document_test, a_reset_while_a_group_is_open_leaves_the_group_nothing_of_the_old_document)
{
    hist().begin_grouping("left open");
    auto* item = new test_item;
    doc().add_data(item);
    item->set_value(1.0f);
    doc().init();
    EXPECT_TRUE(hist().is_grouping());
    auto* kept = new test_item;
    doc().add_data(kept);
    hist().end_grouping();
    ASSERT_EQ(hist().count(), 1);
    const auto* step = dynamic_cast<const group_memento*>(hist().memento_at(0));
    ASSERT_NE(step, nullptr);
    ASSERT_EQ(step->size(), 1u) << "only the addition made after the reset";
    ASSERT_TRUE(hist().undo());
    EXPECT_TRUE(doc().data_list().empty());
    EXPECT_FALSE(hist().undo());
}

TEST_F(document_test, init_clears_items_history_and_flag_in_order)
{
    std::vector<std::string> order;
    boost::signals2::scoped_connection a =
        doc().initializing.connect([&](event_args) { order.push_back("initializing " + std::to_string(doc().data_list().size())); });
    boost::signals2::scoped_connection b =
        doc().initialized.connect([&](event_args) { order.push_back("initialized " + std::to_string(doc().data_list().size())); });
    doc().add_data(new test_item);
    doc().init();
    EXPECT_EQ(order, (std::vector<std::string>{"initializing 1", "initialized 0"}));
    EXPECT_EQ(hist().count(), 0);
    EXPECT_FALSE(doc().is_modified());
    EXPECT_TRUE(doc().filename().empty());
}

TEST_F(document_test, file_handlers_are_chosen_by_lowered_type_and_capability)
{
    fake_handler* read_only = add_handler("obj", true, false);
    fake_handler* writer = add_handler("obj", true, true);
    EXPECT_EQ(doc().find_file_handler("OBJ", true, false), read_only);
    EXPECT_EQ(doc().find_file_handler("obj", false, true), writer);
    EXPECT_EQ(doc().find_file_handler("dxf", false, false), nullptr);
    EXPECT_THROW_MESSAGE(doc().add_file_handler(writer), std::invalid_argument, "already added");
    EXPECT_THROW_MESSAGE(doc().add_file_handler(nullptr), std::invalid_argument, "null handler");
    fake_handler stranger("x");
    EXPECT_THROW_MESSAGE(doc().remove_file_handler(&stranger), std::invalid_argument, "not added");
}

TEST_F(document_test, saving_without_extension_uses_the_native_handler)
{
    fake_handler* native = add_handler("pelarn");
    doc().add_data(new test_item);
    int saved_count = 0;
    boost::signals2::scoped_connection c = doc().saved.connect([&](event_args) { ++saved_count; });
    doc().save("/tmp/scene");
    ASSERT_EQ(native->saved_paths, (std::vector<std::string>{"/tmp/scene"}));
    EXPECT_EQ(native->progress_seen, (std::vector<int>{0}));
    EXPECT_EQ(doc().io_progress(), 100);
    EXPECT_EQ(doc().filename(), "/tmp/scene");
    EXPECT_EQ(doc().recent_files().front(), "/tmp/scene");
    EXPECT_EQ(saved_count, 1);
    EXPECT_FALSE(doc().is_modified());
}

TEST_F(document_test, a_failed_save_keeps_the_file_name_and_the_flag)
{
    fake_handler* native = add_handler("pelarn");
    native->fail = true;
    doc().add_data(new test_item);
    EXPECT_THROW(doc().save("/tmp/new.pelarn"), std::runtime_error);
    EXPECT_TRUE(doc().filename().empty());
    EXPECT_TRUE(doc().is_modified());
    EXPECT_EQ(doc().io_progress(), 100);
    EXPECT_TRUE(doc().recent_files().empty() || doc().recent_files().front() != "/tmp/new.pelarn");
    EXPECT_THROW_MESSAGE(doc().save("/tmp/a.zzz"), std::invalid_argument, "not supported file type");
}

TEST_F(document_test, a_save_to_a_format_that_leaves_things_out_keeps_the_native_name_and_the_modified_flag)
{
    add_handler("pelarn");
    fake_handler* obj = add_handler("obj");
    obj->left_out = "lights and cameras";
    std::vector<std::string> warnings;
    set_warning_receiver([&warnings](const std::string& text) { warnings.push_back(text); });
    int saved_count = 0;
    boost::signals2::scoped_connection c = doc().saved.connect([&](event_args) { ++saved_count; });

    // A new document exported: still no name, still to be saved.
    doc().add_data(new test_item);
    doc().save("/tmp/export.obj");
    EXPECT_EQ(obj->saved_paths, (std::vector<std::string>{"/tmp/export.obj"}));
    EXPECT_TRUE(doc().filename().empty());
    EXPECT_TRUE(doc().is_modified());

    // A native document exported after a change: the next save goes to the native file.
    doc().save("/tmp/scene.pelarn");
    EXPECT_FALSE(doc().is_modified());
    doc().add_data(new test_item);
    doc().save("/tmp/export.obj");
    set_warning_receiver({});
    EXPECT_EQ(doc().filename(), "/tmp/scene.pelarn");
    EXPECT_TRUE(doc().is_modified());
    EXPECT_EQ(doc().recent_files().front(), "/tmp/export.obj");
    EXPECT_EQ(saved_count, 3);
    ASSERT_EQ(warnings.size(), 2u);
    EXPECT_NE(warnings[1].find("/tmp/export.obj"), std::string::npos) << warnings[1];
    EXPECT_NE(warnings[1].find("lights and cameras"), std::string::npos) << warnings[1];
}

TEST_F(document_test, loading_a_foreign_format_leaves_the_file_name_empty)
{
    fake_handler* obj = add_handler("obj");
    int loaded_count = 0;
    boost::signals2::scoped_connection c = doc().loaded.connect([&](event_args) { ++loaded_count; });
    doc().load("/tmp/Mesh.OBJ");
    EXPECT_EQ(obj->loaded_paths, (std::vector<std::string>{"/tmp/Mesh.OBJ"}));
    EXPECT_FALSE(obj->last_importing);
    EXPECT_TRUE(doc().filename().empty());
    EXPECT_EQ(doc().recent_files().front(), "/tmp/Mesh.OBJ");
    EXPECT_EQ(doc().loading_filename(), "/tmp/Mesh.OBJ");
    EXPECT_EQ(doc().data_list().size(), 1u);
    EXPECT_EQ(hist().count(), 0);  // records made while reading are dropped
    EXPECT_FALSE(doc().is_modified());
    EXPECT_EQ(loaded_count, 1);
}

TEST_F(document_test, importing_is_one_undo_step)
{
    fake_handler* obj = add_handler("obj");
    obj->items_to_add = 3;
    doc().import_other_file("/tmp/parts.obj");
    EXPECT_TRUE(obj->last_importing);
    EXPECT_EQ(doc().data_list().size(), 3u);
    ASSERT_EQ(hist().count(), 1);
    EXPECT_EQ(hist().memento_at(0)->description(), "Import another file");
    hist().undo();
    EXPECT_TRUE(doc().data_list().empty());
}

TEST_F(document_test, a_failed_import_changes_nothing_neither_document_nor_history)
{
    auto* kept = new test_item;
    doc().add_data(kept);
    ASSERT_EQ(hist().count(), 1);
    fake_handler* obj = add_handler("obj");
    obj->items_to_add = 2;
    obj->fail = true;
    EXPECT_THROW(doc().import_other_file("/tmp/parts.obj"), std::runtime_error);
    EXPECT_FALSE(hist().is_grouping());
    EXPECT_EQ(doc().io_progress(), 100);
    EXPECT_EQ(doc().data_list(), (std::vector<document_data*>{kept}));
    EXPECT_EQ(hist().count(), 1);
    EXPECT_EQ(hist().index(), 0);

    // Inside an outer group (files dropped together), only the failed file's part goes.
    hist().begin_grouping("Drop");
    obj->fail = false;
    doc().import_other_file("/tmp/first.obj");
    obj->fail = true;
    EXPECT_THROW(doc().import_other_file("/tmp/second.obj"), std::runtime_error);
    hist().end_grouping();
    EXPECT_EQ(doc().data_list().size(), 3u);
    ASSERT_EQ(hist().count(), 2);
    hist().undo();
    EXPECT_EQ(doc().data_list(), (std::vector<document_data*>{kept}));
}

TEST_F(document_test, progress_fires_only_on_change)
{
    std::vector<std::pair<int, int>> events;
    boost::signals2::scoped_connection c = doc().property_changed.connect([&](property_event_args e) {
        if (e.name() == "io_progress") events.emplace_back(boost::any_cast<int>(e.old_value()), boost::any_cast<int>(e.new_value()));
    });
    doc().set_io_progress(100);
    doc().set_io_progress(40);
    doc().set_io_progress(100);
    EXPECT_EQ(events, (std::vector<std::pair<int, int>>{{100, 40}, {40, 100}}));
}

TEST_F(document_test, recent_files_keep_one_entry_per_path_within_the_count)
{
    doc().set_recent_file_count(0);  // start from an empty list, whatever earlier tests opened
    doc().set_recent_file_count(8);
    for (const char* p : {"/a", "/b", "/c", "/d", "/e"}) doc().add_recent_file(p, true);
    doc().add_recent_file("/c", true);
    EXPECT_EQ(doc().recent_files(), (std::vector<std::string>{"/c", "/e", "/d", "/b", "/a"}));

    int events = 0;
    boost::signals2::scoped_connection c = doc().property_changed.connect([&](property_event_args e) {
        if (e.name() == "recent_file_count") ++events;
    });
    doc().set_recent_file_count(3);
    EXPECT_EQ(doc().recent_files(), (std::vector<std::string>{"/c", "/e", "/d"}));
    EXPECT_EQ(events, 1);
    doc().set_recent_file_count(32);
    EXPECT_THROW_MESSAGE(doc().set_recent_file_count(33), std::invalid_argument, "invalid recent file count");
    EXPECT_THROW_MESSAGE(doc().set_recent_file_count(-1), std::invalid_argument, "invalid recent file count");
    EXPECT_EQ(doc().recent_file_count(), 32);
    doc().set_recent_file_count(8);
}

TEST_F(document_test, a_stored_recent_file_count_out_of_range_is_brought_within_it_instead_of_failing)
{
    for (const auto& [stored, expected] : std::vector<std::pair<int, int>>{{99, 32}, {33, 32}, {-1, 0}}) {
        pelarn_config::instance().set_int("recent_file_count", stored);
        EXPECT_NO_THROW(doc().load_recent_files()) << stored;
        EXPECT_EQ(doc().recent_file_count(), expected) << stored;
        EXPECT_EQ(pelarn_config::instance().get_int("recent_file_count", 8), expected) << stored;
    }
    doc().set_recent_file_count(8);
}

// A recent file whose name the settings file cannot carry is left out of the stored
// list alone; the others are stored and the store is not refused. Its slot is
// emptied as well: what an earlier run stored there does not come back at the next
// start. The list read back is shorter than the slots it was read from: saved again,
// it leaves the slot past it as it was, and is read back with each file once.
TEST_F(document_test, a_recent_file_name_the_settings_cannot_carry_is_left_out_alone)
{
    pelarn_config& config = pelarn_config::instance();
    doc().set_recent_file_count(0);
    doc().set_recent_file_count(8);
    for (const char* key : {"recent_file_0", "recent_file_1", "recent_file_2"}) config.set_string(key, "/older.pelarn");
    for (const char* p : {"/a.pelarn", "/b\x01.pelarn", "/c.pelarn"}) doc().add_recent_file(p, true);
    EXPECT_NO_THROW(doc().save_recent_files());
    EXPECT_EQ(config.get_string("recent_file_0", ""), "/c.pelarn");
    EXPECT_EQ(config.get_string("recent_file_1", ""), "");
    EXPECT_EQ(config.get_string("recent_file_2", ""), "/a.pelarn");
    // The next start.
    doc().set_recent_file_count(0);
    doc().load_recent_files();
    EXPECT_EQ(doc().recent_files(), (std::vector<std::string>{"/c.pelarn", "/a.pelarn"}));
    doc().save_recent_files();
    EXPECT_EQ(config.get_string("recent_file_2", ""), "/a.pelarn");
    doc().set_recent_file_count(0);
    doc().load_recent_files();
    EXPECT_EQ(doc().recent_files(), (std::vector<std::string>{"/c.pelarn", "/a.pelarn"}));
    for (const char* key : {"recent_file_0", "recent_file_1", "recent_file_2"}) config.set_string(key, "");
    doc().set_recent_file_count(0);
    doc().set_recent_file_count(8);
}

// The list writes its own slots: those of an earlier, longer list are left as they
// were written. A file that two slots hold comes back once, where the first (the
// more recent) put it.
TEST_F(document_test, the_recent_list_writes_its_own_slots_and_reads_each_file_once)
{
    pelarn_config& config = pelarn_config::instance();
    const auto slot = [](int i) { return "recent_file_" + std::to_string(i); };
    for (int i = 0; i < 8; ++i) config.set_string(slot(i), "/s" + std::to_string(i) + ".pelarn");
    config.set_int("recent_file_count", 4);
    doc().set_recent_file_count(0);
    doc().load_recent_files();
    doc().add_recent_file("/new.pelarn", true);
    doc().save_recent_files();
    const std::vector<std::string> written = {"/new.pelarn", "/s0.pelarn", "/s1.pelarn", "/s2.pelarn",
                                              "/s4.pelarn",  "/s5.pelarn", "/s6.pelarn", "/s7.pelarn"};
    for (int i = 0; i < 8; ++i) EXPECT_EQ(config.get_string(slot(i), ""), written[i]) << slot(i);

    for (const auto& [stored, read] : std::vector<std::pair<std::vector<std::string>, std::vector<std::string>>>{
             {{"/a", "/b", "/a", "/c"}, {"/a", "/b", "/c"}},
             {{"/a", "/a", "/b", "/b"}, {"/a", "/b"}},
             {{"/a", "", "/b", "/a"}, {"/a", "/b"}}}) {
        for (int i = 0; i < 4; ++i) config.set_string(slot(i), stored[i]);
        doc().set_recent_file_count(0);
        doc().load_recent_files();
        EXPECT_EQ(doc().recent_files(), read) << stored[0] << " " << stored[1] << " " << stored[2] << " " << stored[3];
    }
    for (int i = 0; i < 8; ++i) config.set_string(slot(i), "");
    config.set_int("recent_file_count", 8);
    doc().set_recent_file_count(0);
    doc().set_recent_file_count(8);
}

// Recent documents whose names are not UTF-8 (a Latin-1 folder, a Shift-JIS name,
// bytes no encoding makes) go through the settings file and come back as the same
// list at the next start, beside UTF-8 names with "%" in them.
TEST_F(document_test, recent_file_names_that_are_not_utf8_come_back_through_the_settings_file)
{
    const std::vector<std::string> names = {"/home/caf\xe9/sc\xe8ne.pelarn", "/data/\x83\x5c\x83\x74.pelarn",
                                            "/x/\xc0\xaf\xff.pelarn\xe3\x81", "/home/100%/caf%E9.pelarn",
                                            "/home/caf\xc3\xa9.pelarn"};
    pelarn_config& store = pelarn_config::instance();
    doc().set_recent_file_count(0);
    doc().set_recent_file_count(8);
    for (auto name = names.rbegin(); name != names.rend(); ++name) doc().add_recent_file(*name, true);
    ASSERT_EQ(doc().recent_files(), names);
    doc().save_recent_files();

    // The program's store lives in memory here: its entries go through a file of their
    // own, as they would through "config.xml" from one run to the next.
    const std::string folder = test::make_temp_dir("recent_files_");
    const std::string file = folder + "/config.xml";
    {
        pelarn_config written(file);
        for (const auto& [key, value] : store.all_strings()) written.set_string(key, value);
        written.save();
    }
    const pelarn_config read(file);
    for (const auto& [key, value] : read.all_strings()) store.set_string(key, value);
    doc().set_recent_file_count(0);
    doc().load_recent_files();
    EXPECT_EQ(doc().recent_files(), names);

    std::filesystem::remove_all(folder);
    for (std::size_t i = 0; i < names.size(); ++i) store.set_string("recent_file_" + std::to_string(i), "");
    doc().set_recent_file_count(0);
    doc().set_recent_file_count(8);
}

TEST_F(document_test, paths_convert_against_the_document_folder)
{
    fake_handler* native = add_handler("pelarn");
    (void)native;
    doc().save("/home/user/scenes/room.pelarn");
    EXPECT_EQ(doc().folder(), "/home/user/scenes");
    EXPECT_EQ(doc().relative_path("/home/user/scenes/textures/wood.png"), "textures/wood.png");
    EXPECT_EQ(doc().relative_path("/home/user/other/a.png"), "../other/a.png");
    EXPECT_EQ(doc().absolute_path("textures/../wood.png"), "/home/user/scenes/wood.png");
    EXPECT_EQ(doc().absolute_path("/abs/x.png"), "/abs/x.png");
}

} // namespace
} // namespace pelarn::test
