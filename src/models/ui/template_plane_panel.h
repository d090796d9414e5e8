// The property panel of a template plane: its transparency, and, read-only, the file
// name and a thumbnail of its image. Alpha edits are not recorded in the history;
// the thumbnail follows every successful image load.
#pragma once
#include "models/template_plane.h"
#include "models/ui/model_property_panel.h"

namespace pelarn {

class template_plane_panel : public model_property_panel<template_plane> {
public:
    explicit template_plane_panel(wxWindow* parent);
};

} // namespace pelarn
