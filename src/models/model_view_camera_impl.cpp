/*
 * Keeps an editable camera state for the view and a separate snapshot of it for rendering. The
 * setters change only the state; update copies it into the snapshot, from which the rays are
 * built. The projection kind is read straight from the state.
 */
#include "models/model_view_camera_impl.h"

#include "models/camera_zoom.h"

namespace pelarn {

model_view_camera_impl::model_view_camera_impl()
{
    // During construction the virtual setters called by reset are this class's own, even when a
    // derived camera is being built.
    reset();
}

void model_view_camera_impl::reset()
{
    set_pos(vector(reset_distance_coordinate, reset_distance_coordinate, reset_distance_coordinate));
    set_focus(vector());
    set_zoom(reset_zoom);
}

void model_view_camera_impl::set_pos(const vector& pos)
{
    if (state_.pos != pos) state_.pos = pos;
}

void model_view_camera_impl::set_focus(const vector& focus)
{
    if (state_.focus != focus) state_.focus = focus;
}

void model_view_camera_impl::set_zoom(const float& zoom)
{
    const float bounded = bounded_camera_zoom(zoom, state_.zoom);
    if (state_.zoom != bounded) state_.zoom = bounded;
}

void model_view_camera_impl::set_orthogonal(const bool& orthogonal)
{
    if (state_.orthogonal != orthogonal) state_.orthogonal = orthogonal;
}

void model_view_camera_impl::update()
{
    render_matrix_ = state_.inverse_view_matrix();
    render_distance_ = state_.distance();
    render_zoom_ = state_.zoom;
    render_pos_ = state_.pos;
    render_up_ = state_.up();
    render_right_ = state_.right();
}

vector model_view_camera_impl::ray_origin(float x, float y) const
{
    if (!state_.orthogonal) return render_pos_;
    // The orthogonal film shows at every depth what the perspective film shows at the
    // focus distance.
    const float scale = render_distance_ / render_zoom_;
    // After a reset the distance is about 5196 and the zoom 35, so the scale is about 148.5 and y
    // = 12 starts a ray about 1782 units above the centre.
    return render_pos_ + render_right_ * (x * scale) + render_up_ * (y * scale);
}

vector model_view_camera_impl::ray_direction(float x, float y) const
{
    const vector d = state_.orthogonal ? vector(0.0f, 0.0f, -1.0f) : vector(x, y, -render_zoom_);
    // The perspective vector grows longer away from the film's centre, so it has to be normalised.
    return render_matrix_.linear_transform(d).get_normalized();
}

} // namespace pelarn
