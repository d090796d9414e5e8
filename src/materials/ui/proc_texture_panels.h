// The panels of the seven procedural texture kinds, each registered in the texture
// source list's container under its texture's class name.
#pragma once
#include "materials/proc_textures/check_texture.h"
#include "materials/proc_textures/dot_texture.h"
#include "materials/proc_textures/lattice_texture.h"
#include "materials/proc_textures/marble_texture.h"
#include "materials/proc_textures/noise_texture.h"
#include "materials/proc_textures/windy_texture.h"
#include "materials/proc_textures/wrinkled_texture.h"
#include "materials/ui/proc_texture_panel.h"

namespace pelarn {

// The template argument binds the shared rows to this kind; nothing is added to them.
class check_texture_panel : public proc_texture_panel<check_texture> {
public:
    explicit check_texture_panel(wxWindow* parent);
};

// Adds two sliders, for shift and radius.
class dot_texture_panel : public proc_texture_panel<dot_texture> {
public:
    explicit dot_texture_panel(wxWindow* parent);
};

// Adds one slider, for the lattice width.
class lattice_texture_panel : public proc_texture_panel<lattice_texture> {
public:
    explicit lattice_texture_panel(wxWindow* parent);
};

// Adds two sliders, roughness above variation.
class marble_texture_panel : public proc_texture_panel<marble_texture> {
public:
    explicit marble_texture_panel(wxWindow* parent);
};

// Like the check panel, it has the shared rows only.
class noise_texture_panel : public proc_texture_panel<noise_texture> {
public:
    explicit noise_texture_panel(wxWindow* parent);
};

// Adds one slider. The roughness is this kind's own getter and setter, not one shared with marble.
class windy_texture_panel : public proc_texture_panel<windy_texture> {
public:
    explicit windy_texture_panel(wxWindow* parent);
};

// Adds one roughness slider, from 0 to 1 like the others.
class wrinkled_texture_panel : public proc_texture_panel<wrinkled_texture> {
public:
    explicit wrinkled_texture_panel(wxWindow* parent);
};

} // namespace pelarn
