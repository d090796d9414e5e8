#include "models/group_model.h"

namespace pelarn {

PELARN_REGISTER_TYPE(group_model)

model* group_model::clone() const
{
    return new group_model(*this);
}

} // namespace pelarn
