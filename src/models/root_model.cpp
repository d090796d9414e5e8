/*
 * Gives the top of the model tree its own rules for copying, loading and resetting, leaving
 * ordinary saving and loading to the base model.
 */
#include "models/root_model.h"

#include <stdexcept>

#include <wx/image.h>

#include "io/document_serializer.h"
#include "models/model_icon.h"
#include "util/error.h"

namespace pelarn {

PELARN_REGISTER_ABSTRACT_TYPE(root_model)

model* root_model::clone() const
{
    PELARN_THROW(std::logic_error, "root model cannot be copied");
}

void root_model::serialize(document_serializer& s)
{
    // Only a read that is also an import skips the base form.
    if (!(s.is_deserializing() && s.is_importing())) {
        model::serialize(s);
        return;
    }
    auto children = s.read_reflist<model>("children");
    while (children.has_more()) {
        // A null entry is skipped, and reading goes on.
        if (model* child = children.next()) add_child(child);
    }
}

wxImage root_model::icon() const
{
    static const wxImage image = load_model_icon("root_model.png");
    return image;
}

std::string root_model::name() const
{
    return "root_model";
}

// Fetches the last child afresh each round, so no iterator outlives a removal; a childless root
// skips straight to the name.
void root_model::reset()
{
    while (model* child = last_child()) remove_child(child);
    set_name("root");
    set_transform_matrix(matrix());
}

} // namespace pelarn
