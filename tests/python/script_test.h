// Runs scripts through the interpreter for the scripting tests, and a small document
// item that scripts can make, rename, change and remove ("test_item" in pelarn_api,
// made by new_test_item and removed by remove_test_item), so the accessor rules are
// tested without the model accessors; `undo_steps()` in pelarn_api tells how many
// steps undo can take back.
#pragma once
#include <gtest/gtest.h>

#include <string>

#include "core/document.h"
#include "core/document_data.h"
#include "core/history.h"
#include "core/test_item.h"
#include "python/python_interpreter.h"

namespace pelarn::test {

class script_item : public document_data {
public:
    PELARN_DECLARE_TYPE();

    float value() const { return value_; }
    void set_value(const float& v) { set_property(this, value_, v, "value", &script_item::value, &script_item::set_value); }
    document_data* clone() const override { return new script_item(*this); }

private:
    float value_ = 0.0f;
};

// A document item of a registered class that scripts have no accessor for.
class accessorless_item : public document_data {
public:
    PELARN_DECLARE_TYPE();
    document_data* clone() const override { return new accessorless_item(*this); }
};

// Registers the root model and the two item lists as the application does, for the
// tests that save documents or use materials; `unregister_document_statics` takes
// them away again (and frees the lists), so no other test, and no child process
// that checks for leaks at exit, sees them.
void register_document_statics();
void unregister_document_statics();

struct script_result {
    std::string out;
    std::string err;
    bool raised = false;
};

// Every test starts from an empty document and history; the interpreter runs for the
// whole test program.
class script_test : public core_test {
protected:
    // Runs a script; `raised` tells whether exception_raised fired.
    static script_result run(const std::string& script, const std::string& input = "");
    // The printed repr of a Python expression; fails the test when it raises.
    static std::string repr(const std::string& expression);
    // The type name and message of what the statement raises ("" when nothing).
    static std::string raised_by(const std::string& statement);
};

// A script test with the root model and the item lists registered, as the
// application registers them, for scripts that save documents or use materials.
class script_document_test : public script_test {
protected:
    void SetUp() override
    {
        register_document_statics();
        script_test::SetUp();
    }
    void TearDown() override
    {
        script_test::TearDown();
        unregister_document_statics();
    }
};

// With the application's renderer registered as well (taken away and freed after
// each test, so every test starts from a new renderer's settings).
class script_renderer_test : public script_document_test {
protected:
    void SetUp() override;
    void TearDown() override;
};

// The document as the application sets it up without windows: the six static
// objects, the renderer's effects and the native file format, all taken away
// again after each test.
class script_application_test : public script_test {
protected:
    void SetUp() override;
    void TearDown() override;
};

} // namespace pelarn::test
