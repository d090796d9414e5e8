/*
 * Sends one light's settings to its fixed-function GL slot. GL transforms the position and the
 * spot direction by the modelview current at the call, so the caller must load the view matrix
 * first.
 */
#include <array>
#include <cmath>

#include <GL/gl.h>

#include "models/model_view_light.h"

namespace pelarn {

void model_view_light_setting::apply() const
{
    const GLenum light = GL_LIGHT0 + static_cast<GLenum>(light_index_);
    const GLfloat position[4] = {pos_.x, pos_.y, pos_.z, directional_ ? 0.0f : 1.0f};
    glLightfv(light, GL_POSITION, position);
    const auto rgba = [](const color_t<float>& c) { return std::array<GLfloat, 4>{c.r, c.g, c.b, 1.0f}; };
    glLightfv(light, GL_DIFFUSE, rgba(diffuse_).data());
    glLightfv(light, GL_SPECULAR, rgba(specular_).data());
    glLightfv(light, GL_AMBIENT, rgba(ambient_).data());
    const float length = spot_direction_.length();
    const vector d = length > 0.0f ? spot_direction_ * (1.0f / length) : vector(0.0f, 0.0f, 1.0f);
    const GLfloat direction[3] = {d.x, d.y, d.z};
    glLightfv(light, GL_SPOT_DIRECTION, direction);
    glLightf(light, GL_SPOT_CUTOFF, spot_cutoff_);
    glLightf(light, GL_LINEAR_ATTENUATION, 0.0f);
    // At a distance of range_ the quadratic term is 1, so with GL's default constant term of 1 a
    // positional light falls to half.
    glLightf(light, GL_QUADRATIC_ATTENUATION, 1.0f / (range_ * range_));
}

} // namespace pelarn
