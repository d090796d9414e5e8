// A small document item with one undoable float property, for the core tests.
#pragma once
#include <gtest/gtest.h>

#include "core/document.h"
#include "core/document_data.h"
#include "core/history.h"

namespace pelarn::test {

class test_item : public document_data {
public:
    PELARN_DECLARE_TYPE();

    float value() const { return value_; }
    void set_value(const float& v) { set_property(this, value_, v, "value", &test_item::value, &test_item::set_value); }

    document_data* clone() const override { return new test_item(*this); }

    static int live_count;
    test_item() { ++live_count; }
    test_item(const test_item& o) : document_data(o), value_(o.value_) { ++live_count; }
    test_item& operator=(const test_item&) = default;
    ~test_item() override { --live_count; }

private:
    float value_ = 0.0f;
};

// Starts every test from an empty document and an empty history of capacity 30.
class core_test : public ::testing::Test {
protected:
    void SetUp() override { reset(); }
    void TearDown() override { reset(); }

    static void reset()
    {
        history& h = history::instance();
        h.end_all_groupings();
        while (h.is_suspended()) h.resume();
        document::instance().init();
        h.clear();
        h.set_capacity(30);
    }

    static history& hist() { return history::instance(); }
    static document& doc() { return document::instance(); }
};

} // namespace pelarn::test
