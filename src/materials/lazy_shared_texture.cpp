/*
 * Makes the texture through the installed hooks and remembers the outcome, failure included, per
 * hook generation. Within one generation a new picture's arguments are ignored until release()
 * clears the attempt.
 */
#include "materials/lazy_shared_texture.h"

#include <exception>

#include <wx/log.h>

#include "materials/shared_texture_hooks.h"
#include "util/string_functions.h"

namespace pelarn {

unsigned int lazy_shared_texture::id(int width, int height, const unsigned char* rgb)
{
    const shared_texture_hooks& hooks = shared_texture_hooks::instance();
    if (!hooks.installed()) return 0;
    if (attempted_ && generation_ == hooks.generation()) return id_;
    // Recorded before create, so that an exception still counts as the attempt and leaves id_ at
    // 0.
    attempted_ = true;
    generation_ = hooks.generation();
    id_ = 0;
    try {
        id_ = hooks.create(width, height, rgb);
    } catch (const std::exception& e) {
        wxLogWarning("%s", to_wx_string(e.what()));
    }
    return id_;
}

void lazy_shared_texture::release()
{
    shared_texture_hooks::instance().remove(id_, generation_);
    id_ = 0;
    attempted_ = false;
}

} // namespace pelarn
