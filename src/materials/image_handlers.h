// wxImage reads files only through registered format handlers; headless runs
// (tests, --render) have no application start-up that registers them.
#pragma once

namespace pelarn {

// Registers every wxImage format handler once, the program's own PNM reader in place
// of the toolkit's (see pnm_image_handler); later calls do nothing.
void ensure_image_handlers();

} // namespace pelarn
