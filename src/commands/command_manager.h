// The process-wide table of named commands. Menus, shortcut keys, tool-bar and
// panel buttons and scripts all run commands through it by name only.
#pragma once
#include <map>
#include <string>
#include <vector>

#include <boost/function.hpp>
#include <wx/string.h>

#include "commands/command.h"

namespace pelarn {

class command_manager {
public:
    virtual ~command_manager();
    command_manager(const command_manager&) = delete;
    command_manager& operator=(const command_manager&) = delete;

    static command_manager& instance();

    // Throws std::invalid_argument when the name is taken or func is empty.
    void add(const std::string& name, const wxString& name_for_user, const wxString& category,
             boost::function<void()> func);
    // Throws std::invalid_argument for an unknown name.
    void remove(const std::string& name);
    // Runs the command when it may run now; an unknown name does nothing.
    // Exceptions of the command pass through.
    void exec(const std::string& name);
    // How a command is asked for: by a button, a menu item, a script or a file step,
    // or by a shortcut key.
    enum class origin { direct, shortcut_key };
    // Whether the command of that name may run now: every one, except while a render
    // runs, when only the renderer's own do, and none from a shortcut key (the keys
    // then reach the windows as they would without a shortcut). This is the one place
    // that decides: the keys (refused ones are left to the focused window), the menu
    // items (asking with an empty name for an item that runs no command), the file
    // steps that windows run without a command and `exec` all ask here.
    bool may_run(const std::string& name, origin from = origin::direct) const;

    // Null when unknown; valid until that command is removed.
    const command* find(const std::string& name) const;
    // Empty when unknown.
    wxString name_for_user(const std::string& name) const;
    // Appends a copy of every command, in name order, to the list of its category.
    void commands_by_category(std::map<wxString, std::vector<command>>& out) const;

protected:
    // Only instance() makes the process's table; tests derive to get a fresh one.
    command_manager() = default;

private:
    std::map<std::string, command> commands_;
};

} // namespace pelarn
