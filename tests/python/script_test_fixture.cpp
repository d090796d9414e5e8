/*
 * Backs the script test fixtures: it gives scripts a small item to make, change and remove, puts
 * the static objects a test needs into the registry and takes them out again, and runs script text
 * while collecting what it prints. Each fixture registers its objects before the base SetUp and
 * removes them after the base TearDown, so they are present throughout both. Every helper that
 * runs a script goes through run(), which reads the interpreter's two output texts once the script
 * has ended.
 */
#include "python/script_test.h"

#include "app/application_startup.h"
#include "core/static_object_registry.h"
#include "io/pelarn_file_handler.h"
#include "models/default_model_view_camera.h"
#include "models/default_model_view_light.h"
#include "materials/material_lists.h"
#include "models/root_model.h"
#include "python/document_data_conversion.h"
#include "python/document_data_proxy.h"
#include "python/script_binding.h"
#include "python/script_integer_caster.h"
#include "python/scripting_modules.h"
#include "rendering/pelarn_renderer.h"

namespace pelarn::test {

PELARN_REGISTER_TYPE(script_item)
PELARN_REGISTER_TYPE(accessorless_item)

namespace script_test_detail {

namespace pb = pybind11;

class script_item_proxy : public py::document_data_proxy {
public:
    explicit script_item_proxy(script_item* item) : document_data_proxy(item) {}
    // The cast holds because the constructor accepts a script_item and nothing wider.
    script_item& item() const { return *static_cast<script_item*>(real_object()); }
};

void export_script_item(pb::module_& m)
{
    // Bound as the program binds its own, so that the tests that walk every bound name
    // find these refusing as every other.
    py::script_class<script_item_proxy, py::document_data_proxy>(m, "test_item")
        .def_property(
            "value", [](const script_item_proxy& p) { return p.item().value(); },
            [](const script_item_proxy& p, float v) { p.item().set_value(v); }, "Test value.");
    py::script_def(m, "new_test_item", [](const std::string& name) {
        auto* item = new script_item;
        item->set_name(name);
        document::instance().add_data(item);
        return script_item_proxy(item);
    });
    // The number of steps undo can take back, for tests that check what one call records.
    py::script_def(m, "undo_steps", [] { return history::instance().index() + 1; });
    py::script_def(m, "remove_test_item",
                   [](const script_item_proxy& p) { document::instance().remove_data(&p.item()); });
}

PELARN_SCRIPT_REGISTRAR(api, 1900, export_script_item)
[[maybe_unused]] const bool converter_added =
    py::add_object_converter("script_item", &py::to_python_as<script_item_proxy, script_item>);

} // namespace script_test_detail

void register_document_statics()
{
    static_object_registry& registry = static_object_registry::instance();
    // The look-up first keeps the root model from being added a second time when it is already
    // registered.
    if (!registry.find_static_object("root_model")) registry.add_static_object(model::root());
    register_material_lists();
}

// The root model is taken out but not deleted, so a later register_document_statics() can add
// model::root() again. The two lists are deleted here, after the registry has let go of them. A
// name that is not registered is skipped.
void unregister_document_statics()
{
    static_object_registry& registry = static_object_registry::instance();
    if (static_object* root = registry.find_static_object("root_model")) registry.remove_static_object(root);
    for (const char* name : {material_list_name, texture_source_list_name}) {
        if (static_object* list = registry.find_static_object(name)) {
            registry.remove_static_object(list);
            delete list;
        }
    }
}

void script_renderer_test::SetUp()
{
    register_renderer();
    script_document_test::SetUp();
}

void script_renderer_test::TearDown()
{
    script_document_test::TearDown();
    if (pelarn_renderer* renderer = find_renderer()) {
        // Stopped before it is removed and deleted, so that a render a test left running does not
        // go on in a freed object.
        renderer->stop();
        static_object_registry::instance().remove_static_object(renderer);
        delete renderer;
    }
}

void script_application_test::SetUp()
{
    register_static_objects();
    register_rendering_effects();
    register_file_handlers();
    script_test::SetUp();
}

void script_application_test::TearDown()
{
    script_test::TearDown();
    document& d = document::instance();
    // A copy of the list, because remove_file_handler() changes the document's own while this loop
    // runs. Handlers of other kinds stay.
    const std::vector<file_handler*> handlers = d.file_handlers();
    for (file_handler* h : handlers) {
        if (!dynamic_cast<pelarn_file_handler*>(h)) continue;
        d.remove_file_handler(h);
        delete h;
    }
    static_object_registry& registry = static_object_registry::instance();
    // The camera and the light are the process's own; the renderer goes with its effects.
    registry.remove_static_object(default_model_view_camera::instance());
    registry.remove_static_object(default_model_view_light::instance());
    if (pelarn_renderer* renderer = find_renderer()) {
        renderer->stop();
        registry.remove_static_object(renderer);
        delete renderer;
    }
    unregister_document_statics();
}

script_result script_test::run(const std::string& script, const std::string& input)
{
    python_interpreter& interpreter = python_interpreter::instance();
    script_result result;
    // The handler writes into the local result, so the connection is scoped: it ends with this
    // call and a later run cannot reach a result that is gone.
    const boost::signals2::scoped_connection c =
        interpreter.exception_raised.connect([&result](event_args) { result.raised = true; });
    interpreter.run(script, input);
    result.out = interpreter.stdout_text();
    result.err = interpreter.stderr_text();
    return result;
}

std::string script_test::repr(const std::string& expression)
{
    const script_result r = run("print(repr(" + expression + "), end='')");
    EXPECT_FALSE(r.raised) << expression << "\n" << r.err;
    return r.out;
}

// The statement is placed on one indented line of a try block, so several statements must be
// joined with semicolons. Whatever the statement prints itself is part of the returned text too.
std::string script_test::raised_by(const std::string& statement)
{
    const script_result r = run("try:\n    " + statement +
                                "\nexcept BaseException as e:\n    print(type(e).__name__ + ': ' + str(e), end='')\n");
    EXPECT_FALSE(r.raised) << r.err;
    return r.out;
}

} // namespace pelarn::test
