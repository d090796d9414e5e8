/*
 * Builds the seven procedural texture panels, leaving nearly all the work to the shared template.
 * Each constructor passes it the texture kind, a box title and a table of the kind's own sliders;
 * the template makes the common rows first and then one row per table entry, in table order, so
 * the bodies here are empty. wxTRANSLATE only marks a text for the catalogue; the template
 * translates it when the panel is built.
 */
#include "materials/ui/proc_texture_panels.h"

namespace pelarn {

// The empty table means no sliders of its own: the panel ends with the shared "Type:" row.
check_texture_panel::check_texture_panel(wxWindow* parent)
    : proc_texture_panel<check_texture>(parent, wxTRANSLATE("Check"), {})
{
}

// Shift lands in the seventh row and Radius in the eighth, after the six shared ones.
dot_texture_panel::dot_texture_panel(wxWindow* parent)
    : proc_texture_panel<dot_texture>(
          parent, wxTRANSLATE("Dot"),
          {{wxTRANSLATE("Shift:"), "shift", &dot_texture::shift, &dot_texture::set_shift},
           {wxTRANSLATE("Radius:"), "radius", &dot_texture::radius, &dot_texture::set_radius}})
{
}

lattice_texture_panel::lattice_texture_panel(wxWindow* parent)
    : proc_texture_panel<lattice_texture>(parent, wxTRANSLATE("Lattice"),
                                          {{wxTRANSLATE("Lattice width:"), "lattice_width",
                                            &lattice_texture::lattice_width, &lattice_texture::set_lattice_width}})
{
}

marble_texture_panel::marble_texture_panel(wxWindow* parent)
    : proc_texture_panel<marble_texture>(
          parent, wxTRANSLATE("Marble"),
          {{wxTRANSLATE("Roughness:"), "roughness", &marble_texture::roughness, &marble_texture::set_roughness},
           {wxTRANSLATE("Variation:"), "variation", &marble_texture::variation, &marble_texture::set_variation}})
{
}

noise_texture_panel::noise_texture_panel(wxWindow* parent)
    : proc_texture_panel<noise_texture>(parent, wxTRANSLATE("Noise"), {})
{
}

windy_texture_panel::windy_texture_panel(wxWindow* parent)
    : proc_texture_panel<windy_texture>(
          parent, wxTRANSLATE("Wind"),
          {{wxTRANSLATE("Roughness:"), "roughness", &windy_texture::roughness, &windy_texture::set_roughness}})
{
}

wrinkled_texture_panel::wrinkled_texture_panel(wxWindow* parent)
    : proc_texture_panel<wrinkled_texture>(
          parent, wxTRANSLATE("Wrinkle"),
          {{wxTRANSLATE("Roughness:"), "roughness", &wrinkled_texture::roughness, &wrinkled_texture::set_roughness}})
{
}

} // namespace pelarn
