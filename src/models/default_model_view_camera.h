// The document's default view camera: what Camera-type views show and renders look
// through when no camera model is chosen. Saved with every document (except by an
// import) together with the choice of camera; reset when a new document starts. Its
// changes are never recorded in the history.
#pragma once
#include "core/static_object.h"
#include "models/model_view_camera_impl.h"

namespace pelarn {

class default_model_view_camera : public model_view_camera_impl, public static_object {
public:
    // Created on first use; the application's static-object registry owns it and
    // deletes it at exit.
    static default_model_view_camera* instance();

    std::string name() const override { return "default_model_view_camera"; }
    void serialize(document_serializer& s) override;
    // The view camera reset: roll and projection kind stay.
    void reset() override { model_view_camera_impl::reset(); }

private:
    default_model_view_camera() = default;
};

} // namespace pelarn
