// Views for tests that drag and pick without a window: a perspective view looking
// down the z axis at the origin from 100 units, 400 x 300 pixels.
#pragma once
#include <memory>

#include "core/vector.h"
#include "models/model_view_camera_impl.h"
#include "models/view/model_view.h"

namespace pelarn::test {

inline std::unique_ptr<model_view> make_perspective_test_view()
{
    auto view = std::make_unique<model_view>();
    view->set_type(model_view_type::perspective);
    view->set_client_size(400, 300);
    view->own_camera().set_pos(vector(0, 0, 100));
    view->own_camera().set_focus(vector(0, 0, 0));
    view->own_camera().set_zoom(40.0f);
    return view;
}

} // namespace pelarn::test
