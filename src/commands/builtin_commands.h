// The built-in command table: the 101 command names that menus, default keys, tool
// bars, panel buttons and scripts run, each with its user text and category.
//
// User texts pass through the message catalog when they are registered (the English
// text is the key, misspellings included, since catalogs are keyed by it); categories
// stay English. Every command is a plain function of no arguments that finds what it
// acts on itself, so the table is complete before the windows it drives exist; a
// command whose window is missing raises "... is not available" (command_targets.h).
#pragma once

namespace pelarn {

constexpr int builtin_command_count = 101;

// Adds every built-in command in table order. Once per process: a second call fails
// at the first row with "already used command name".
void register_commands();

} // namespace pelarn
