// What listeners hear while a document of models opens: an event is left out only
// where nobody would hear it, so a listener that joins half-way through the open
// hears exactly the rest of what one listening from the start hears.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "io/pelarn_file_handler.h"
#include "core/value_test_helpers.h"
#include "models/model_test_fixture.h"
#include "support/test_helpers.h"

namespace pelarn::test {
namespace {

using heard_events = std::vector<std::pair<const document_data*, std::string>>;

class model_open_events_test : public model_test {
protected:
    void SetUp() override
    {
        model_test::SetUp();
        dir_ = make_temp_dir("pelarn_open_events_");
    }
    void TearDown() override
    {
        model_test::TearDown();
        std::filesystem::remove_all(dir_);
    }

    // A small nested tree with moved models, saved and closed.
    std::string saved_tree()
    {
        model* a = add_group("a", root(), translation(1));
        model* b = add_group("b", a, translation(2));
        add_group("c", b);
        add_group("d", a, translation(3));
        add_group("e", root());
        const std::string path = dir_ + "/tree.pelarn";
        pelarn_file_handler handler;
        handler.save(path);
        reset();
        return path;
    }

    static boost::signals2::connection record(property_signal& signal, heard_events& into)
    {
        return signal.connect([&into](const property_event_args& e) {
            into.emplace_back(boost::any_cast<document_data*>(e.sender()), e.name());
        });
    }

    static heard_events of_sender(const heard_events& all, const document_data* sender)
    {
        heard_events picked;
        for (const auto& event : all)
            if (event.first == sender) picked.push_back(event);
        return picked;
    }

    std::string dir_;
};

// Each event as (place of its sender in the opened document, -1 for the root;
// property name), comparable between two opens.
std::vector<std::pair<int, std::string>> by_place(const heard_events& events)
{
    const std::vector<document_data*> items = document::instance().data_list();
    std::vector<std::pair<int, std::string>> placed;
    for (const auto& [sender, name] : events) {
        const auto found = std::find(items.begin(), items.end(), sender);
        placed.emplace_back(found == items.end() ? -1 : static_cast<int>(found - items.begin()), name);
    }
    return placed;
}

TEST_F(model_open_events_test, a_listener_joining_during_the_open_hears_the_rest_of_what_an_early_one_hears)
{
    const std::string path = saved_tree();
    constexpr std::size_t joining_at_item = 3;

    // First open: everyone listens from the start; each item gets a listener of its
    // own as the document takes it.
    heard_events class_wide;
    heard_events by_document;
    std::size_t class_wide_before_joining = 0;
    std::size_t by_document_before_joining = 0;
    std::vector<std::pair<document_data*, heard_events>> by_item;
    by_item.reserve(16);
    std::vector<boost::signals2::scoped_connection> connections;
    connections.emplace_back(record(model::model_property_changed, class_wide));
    connections.emplace_back(record(doc().data_property_changed, by_document));
    connections.emplace_back(doc().data_list_changed.connect([&](const collection_changed_args<document_data*>& e) {
        for (const auto& change : e.changes()) {
            if (!change.is_addition()) continue;
            by_item.emplace_back(change.item, heard_events());
            connections.emplace_back(record(change.item->property_changed, by_item.back().second));
            if (doc().data_list().size() == joining_at_item) {
                class_wide_before_joining = class_wide.size();
                by_document_before_joining = by_document.size();
            }
        }
    }));
    pelarn_file_handler handler;
    handler.load(path, false);
    connections.clear();
    ASSERT_EQ(doc().data_list().size(), 5u);
    ASSERT_LT(class_wide_before_joining, class_wide.size());
    ASSERT_LT(by_document_before_joining, by_document.size());
    // The document relays the events of its items: all models' but the root's.
    heard_events of_items;
    for (const auto& event : class_wide)
        if (event.first != root()) of_items.push_back(event);
    EXPECT_EQ(by_document, of_items);
    for (const auto& [item, heard] : by_item) {
        EXPECT_FALSE(heard.empty()) << item->name();
        EXPECT_EQ(heard, of_sender(class_wide, item)) << item->name();
    }
    const auto class_wide_rest = by_place(
        heard_events(class_wide.begin() + static_cast<std::ptrdiff_t>(class_wide_before_joining), class_wide.end()));
    const auto by_document_rest = by_place(heard_events(
        by_document.begin() + static_cast<std::ptrdiff_t>(by_document_before_joining), by_document.end()));

    // Then one open for each kind of listener: nobody listens until the same item,
    // then that listener alone joins.
    for (property_signal* late_signal : {&model::model_property_changed, &doc().data_property_changed}) {
        reset();
        heard_events late;
        connections.emplace_back(doc().data_list_changed.connect([&](const collection_changed_args<document_data*>&) {
            if (doc().data_list().size() == joining_at_item) connections.emplace_back(record(*late_signal, late));
        }));
        handler.load(path, false);
        connections.clear();
        EXPECT_EQ(by_place(late), late_signal == &model::model_property_changed ? class_wide_rest : by_document_rest);
    }
}

TEST_F(model_open_events_test, an_open_nobody_listens_to_places_every_model_as_saved)
{
    const std::string path = saved_tree();
    pelarn_file_handler handler;
    handler.load(path, false);
    const std::vector<std::pair<std::string, float>> placed{{"a", 1}, {"b", 3}, {"c", 3}, {"d", 4}, {"e", 0}};
    ASSERT_EQ(doc().data_list().size(), placed.size());
    for (std::size_t i = 0; i < placed.size(); ++i) {
        auto* m = dynamic_cast<model*>(doc().data_list()[i]);
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(m->name(), placed[i].first);
        EXPECT_EQ(m->globalization_matrix(), translation(placed[i].second)) << m->name();
        EXPECT_EQ(m->localization_matrix(), translation(-placed[i].second)) << m->name();
    }
}

} // namespace
} // namespace pelarn::test
