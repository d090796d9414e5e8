/*
 * Registers the abstract editor type and defines its destructor and the default editor's title.
 */
#include "model_editors/model_editor.h"

#include <wx/intl.h>

namespace pelarn {

PELARN_REGISTER_ABSTRACT_TYPE(model_editor)

model_editor::~model_editor() = default;

wxString default_model_editor::title() const { return _("Selection only editor"); }

} // namespace pelarn
