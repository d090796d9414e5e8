#include "controls/disabled_look.h"

#include "util/toolkit_symbol.h"

namespace pelarn {

namespace {

// The theme's selection colour, faded: the colour says "on", the fading "not now".
const char disabled_look_rules[] =
    "check:checked:disabled, check:indeterminate:disabled,"
    " radio:checked:disabled, radio:indeterminate:disabled {"
    " background-image: image(alpha(@theme_selected_bg_color, 0.35));"
    " border-color: alpha(@theme_selected_bg_color, 0.35); }";

// Above the theme (200) and the user's settings (400), as an application's own rules are.
constexpr unsigned application_style_priority = 600;

} // namespace

void install_disabled_look()
{
    static bool installed = false;
    if (installed) return;
    installed = true;
    using new_call = void* (*)();
    using load_call = int (*)(void*, const char*, long, void**);
    using screen_call = void* (*)();
    using add_call = void (*)(void*, void*, unsigned);
    using unref_call = void (*)(void*);
    const auto new_provider = toolkit_symbol<new_call>("gtk_css_provider_new");
    const auto load = toolkit_symbol<load_call>("gtk_css_provider_load_from_data");
    const auto default_screen = toolkit_symbol<screen_call>("gdk_screen_get_default");
    const auto add = toolkit_symbol<add_call>("gtk_style_context_add_provider_for_screen");
    const auto unref = toolkit_symbol<unref_call>("g_object_unref");
    if (!new_provider || !load || !default_screen || !add || !unref) return;
    void* screen = default_screen();
    if (!screen) return;
    void* provider = new_provider();
    if (load(provider, disabled_look_rules, -1, nullptr)) add(screen, provider, application_style_priority);
    // The screen holds the provider from here on.
    unref(provider);
}

} // namespace pelarn
