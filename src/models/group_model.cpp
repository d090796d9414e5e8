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
constexpr bool pooled = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool pooled = false;
#else
constexpr bool pooled = true;
#endif
#else
constexpr bool pooled = true;
#endif

// Never destroyed: models may be deleted after static objects at exit. Known by the
// class name, so that an open readies it for the group models of the file.
slot_pool& pool()
{
    static slot_pool* const made = [] {
        auto* p = new slot_pool(sizeof(group_model));
        if (pooled) slot_pool::register_class_pool(group_model_type_initializer.record()->name, *p);
        return p;
    }();
    return *made;
}

const bool pool_registered = (pool(), true);

} // namespace

void* group_model::operator new(std::size_t bytes)
{
    if (!pooled || bytes != sizeof(group_model)) return ::operator new(bytes);
    return pool().allocate();
}

void group_model::operator delete(void* p, std::size_t bytes) noexcept
{
    if (!pooled || bytes != sizeof(group_model))
        ::operator delete(p, bytes);
    else
        pool().release(p);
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
