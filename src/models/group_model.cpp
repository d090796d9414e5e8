#include "models/group_model.h"

#include <wx/image.h>

#include "models/model_icon.h"

namespace pelarn {

PELARN_REGISTER_TYPE(group_model)

model* group_model::clone() const
{
    return new group_model(*this);
}

wxImage group_model::icon() const
{
    static const wxImage image = load_model_icon("group_model.png");
    return image;
}

} // namespace pelarn
