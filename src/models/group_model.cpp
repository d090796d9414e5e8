#include "models/group_model.h"

#include <wx/image.h>

#include "models/model_icon.h"
#include "util/slot_pool.h"

namespace pelarn {

PELARN_REGISTER_TYPE(group_model)

namespace {

// Under the address sanitizer every object keeps a heap block of its own, so that
// a use after delete is still caught.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool group_models_pooled = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool group_models_pooled = false;
#else
constexpr bool group_models_pooled = true;
#endif
#else
constexpr bool group_models_pooled = true;
#endif

// Never destroyed: models may be deleted after static objects at exit. Known by the
// class name, so that an open readies it for the group models of the file.
slot_pool& group_model_pool()
{
    static slot_pool* const made = [] {
        auto* p = new slot_pool(sizeof(group_model));
        if (group_models_pooled) slot_pool::register_class_pool(group_model_type_initializer.record()->name, *p);
        return p;
    }();
    return *made;
}

[[maybe_unused]] const bool group_model_pool_registered = (group_model_pool(), true);

} // namespace

void* group_model::operator new(std::size_t bytes)
{
    if (!group_models_pooled || bytes != sizeof(group_model)) return ::operator new(bytes);
    return group_model_pool().allocate();
}

void group_model::operator delete(void* p, std::size_t bytes) noexcept
{
    if (!group_models_pooled || bytes != sizeof(group_model))
        ::operator delete(p);
    else
        group_model_pool().release(p);
}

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
