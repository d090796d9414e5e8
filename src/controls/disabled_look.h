// How a disabled control looks where the toolkit's theme would not show it. The
// theme draws a disabled check box that is on exactly as an enabled one, in the
// colour of a selection, but for a slightly paler tick; a property check box has no
// text of its own to grey out (its name is a label beside it), so while a render
// locks the windows it would look usable. The rule added here draws such a box in a
// pale selection colour, so every locked control looks locked.
#pragma once

namespace pelarn {

// Adds the rule for the whole program; once is enough, and later calls do nothing.
// Without the toolkit's style functions (another toolkit) nothing changes.
void install_disabled_look();

} // namespace pelarn
