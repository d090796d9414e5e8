// Script class `command_manager`: scripts add, remove, list and run named commands.
// A command a script adds is an ordinary entry of the command table; its callable
// is called without arguments, and an error it raises is printed, never passed to
// whoever ran the command. A command's name, its name for the user and its category
// cross as names do (python/script_name.h), so a script may give bytes that are not
// UTF-8 and the list gives them back as the str with surrogate escapes.
#include <map>
#include <vector>

#include <pybind11/stl.h>

#include "commands/command_manager.h"
#include "python/script_guards.h"
#include "python/script_handler.h"
#include "python/script_integer_caster.h"
#include "python/script_name.h"
#include "python/scripting_modules.h"
#include "util/string_functions.h"

namespace pelarn::py {

namespace command_manager_proxy_detail {

namespace pb = pybind11;

class command_manager_proxy {
public:
    explicit command_manager_proxy(command_manager* target) : manager_(target) {}

    void add(const script_name& name, const script_name& name_for_user, const script_name& category,
             const pb::object& func) const
    {
        const script_handler handler(func);
        target().add(name.bytes, to_wx_string(name_for_user.bytes), to_wx_string(category.bytes),
                     [handler] { handler.call_as_command([] { return pb::tuple(); }); });
    }
    void remove(const script_name& name) const { target().remove(name.bytes); }
    void exec(const script_name& name) const { target().exec(name.bytes); }

    // (name, name for the user, category) of every command: categories in ascending
    // order, commands by name within each.
    pb::list command_list() const
    {
        std::map<wxString, std::vector<command>> by_category;
        target().commands_by_category(by_category);
        pb::list list;
        for (const auto& category : by_category) {
            for (const command& c : category.second)
                list.append(pb::make_tuple(script_name{c.name}, script_name{to_std_string(c.name_for_user)},
                                           script_name{to_std_string(c.category)}));
        }
        return list;
    }

private:
    command_manager& target() const
    {
        require_script_thread();
        return *manager_;
    }

    command_manager* manager_;
};

void export_command_manager(pb::module_& m)
{
    script_class<command_manager_proxy>(m, "command_manager")
        .def("add", &command_manager_proxy::add, pb::arg("name"), pb::arg("name_for_user"), pb::arg("category"),
             pb::arg("func"), "Add a new command function.")
        .def("remove", &command_manager_proxy::remove, pb::arg("name"), "Remove a command by the name of 'name'.")
        .def_property_readonly("command_list", &command_manager_proxy::command_list,
                               "Get a list of commands in the form of tuple (name, name_for_user, category).")
        .def("exec", &command_manager_proxy::exec, pb::arg("name"), "Execute a command function by the name of 'name.'");
    script_def(m,
        "get_command_manager",
        [] {
            require_script_thread();
            return command_manager_proxy(&command_manager::instance());
        },
        "Returns command manager.");
}

PELARN_SCRIPT_REGISTRAR(api, api_order::command_manager, export_command_manager)

} // namespace command_manager_proxy_detail

} // namespace pelarn::py
