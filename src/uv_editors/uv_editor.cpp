/*
 * Registers the abstract tool type and supplies the selection-only tool's translated title.
 */
#include "uv_editors/uv_editor.h"

#include <wx/intl.h>

namespace pelarn {

PELARN_REGISTER_ABSTRACT_TYPE(uv_editor)

uv_editor::~uv_editor() = default;

wxString default_uv_editor::title() const { return _("Selection only editor"); }

} // namespace pelarn
