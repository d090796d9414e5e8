// The one top of the model tree: a model that is also a static object, so it lives
// for the whole process, is saved with every document and is reset by every new one.
#pragma once
#include <string>

#include "core/static_object.h"
#include "models/model.h"

namespace pelarn {

class root_model : public model, public static_object {
public:
    PELARN_DECLARE_TYPE();

    // std::logic_error "root model cannot be copied", always.
    model* clone() const override;
    // An import adds the file's top-level models to the current tree and leaves the
    // root's own properties alone; otherwise the model file form.
    void serialize(document_serializer& s) override;
    // "root_model.png" of the resource folder, read once.
    wxImage icon() const override;

    // The static-object name "root_model"; `document_data::name` stays the item name.
    std::string name() const override;
    // Drops every child (the last first), renames the root "root" and gives it the
    // identity matrix.
    void reset() override;

private:
    friend class model;
    root_model() = default;
};

} // namespace pelarn
