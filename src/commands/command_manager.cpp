#include "commands/command_manager.h"

#include <stdexcept>

#include "rendering/pelarn_renderer.h"
#include "util/error.h"

namespace pelarn {

command_manager::~command_manager() = default;

command_manager& command_manager::instance()
{
    // Created on first use (the start-up registration) and destroyed by the exit
    // handlers before the script interpreter, so script callables die while it runs.
    static command_manager manager;
    return manager;
}

void command_manager::add(const std::string& name, const wxString& name_for_user,
                          const wxString& category, boost::function<void()> func)
{
    if (commands_.count(name) != 0)
        PELARN_THROW(std::invalid_argument, "already used command name");
    if (func.empty())
        PELARN_THROW(std::invalid_argument, "null command function");
    commands_.emplace(name, command{name, std::move(func), name_for_user, category});
}

void command_manager::remove(const std::string& name)
{
    const auto found = commands_.find(name);
    if (found == commands_.end())
        PELARN_THROW(std::invalid_argument, "unknown command name");
    commands_.erase(found);
}

void command_manager::exec(const std::string& name)
{
    const auto found = commands_.find(name);
    if (found == commands_.end() || !may_run(name))
        return;
    // Run a copy: the command may remove or replace itself (or others) while it
    // runs, and its function object must outlive the call.
    const boost::function<void()> func = found->second.func;
    func();
}

// While a render runs, its threads read the models, the materials and the textures
// without locks, and the user interface is locked: the only commands that run are
// the renderer's own, each of which knows what to do then (stopping acts, the others
// do nothing). No shortcut key runs a command then, not even those: the keys go to
// the windows as typed.
bool command_manager::may_run(const std::string& name, origin from) const
{
    const pelarn_renderer* renderer = find_renderer();
    if (!renderer || !renderer->is_busy()) return true;
    if (from == origin::shortcut_key) return false;
    return name == "stop_rendering" || name == "render_selections" || name == "render_all" ||
           name == "apply_rendering_effects" || name == "save_rendering_image";
}

const command* command_manager::find(const std::string& name) const
{
    const auto found = commands_.find(name);
    return found == commands_.end() ? nullptr : &found->second;
}

wxString command_manager::name_for_user(const std::string& name) const
{
    const command* c = find(name);
    return c != nullptr ? c->name_for_user : wxString();
}

void command_manager::commands_by_category(std::map<wxString, std::vector<command>>& out) const
{
    for (const auto& entry : commands_)
        out[entry.second.category].push_back(entry.second);
}

} // namespace pelarn
