/*
 * Keeps one pair of create and delete functions for the whole program, with a counter that both
 * install and uninstall advance.
 */
#include "materials/shared_texture_hooks.h"

namespace pelarn {

shared_texture_hooks& shared_texture_hooks::instance()
{
    static shared_texture_hooks hooks;
    return hooks;
}

void shared_texture_hooks::install(create_function create, delete_function remove)
{
    create_ = std::move(create);
    remove_ = std::move(remove);
    ++generation_;
}

void shared_texture_hooks::uninstall()
{
    create_.clear();
    remove_.clear();
    ++generation_;
}

unsigned int shared_texture_hooks::create(int width, int height, const unsigned char* rgb) const
{
    return create_.empty() ? 0 : create_(width, height, rgb);
}

void shared_texture_hooks::remove(unsigned int texture_id, unsigned int generation) const
{
    // A texture made in generation 1 is skipped after uninstall (2) and install (3), since its
    // number may by then name another texture.
    if (texture_id == 0 || generation != generation_ || remove_.empty()) return;
    remove_(texture_id);
}

} // namespace pelarn
