/*
 * Combines, measures and inverts the 4x4 transforms. Determinant and inverse both run an
 * elimination on a copy of the elements and choose their pivots through the same helper. The
 * transform builders act from the left and return the matrix itself, so chained calls reach a
 * point in the order they are written. The `_at` forms put a builder between two translations, and
 * the viewing and vector-to-vector transforms are composed from rotate, scale and translate.
 */
#include "core/matrix.h"

#include <algorithm>
#include <cmath>
#include <istream>
#include <ostream>
#include <utility>

#include "core/angle.h"
#include "core/float_compare.h"

namespace pelarn {

namespace {

// acos in degrees. Rounding can push the cosine of parallel unit vectors a hair past
// ±1, where acos has no value; such a cosine is taken as ±1.
float acos_degrees(float cosine)
{
    return to_degrees(std::acos(std::clamp(cosine, -1.0f, 1.0f)));
}

// The row (among `first` to 3) whose element in column `col` has the largest
// magnitude: eliminating with it keeps regular matrices regular whatever their
// diagonal holds.
int pivot_row(const float* m, int col, int first)
{
    int best = first;
    for (int r = first + 1; r < 4; ++r) {
        // Strictly greater, so a tie keeps the upper row and the identity is eliminated without a
        // swap.
        if (std::fabs(m[4 * r + col]) > std::fabs(m[4 * best + col]))
            best = r;
    }
    return best;
}

void swap_rows_of(float* m, int a, int b)
{
    for (int c = 0; c < 4; ++c)
        std::swap(m[4 * a + c], m[4 * b + c]);
}

} // namespace

// The arguments come column by column but the storage is row by row, so the initialiser reorders
// them: c3r0, the x translation, is the thirteenth argument and lands in m_[3].
matrix::matrix(float c0r0, float c0r1, float c0r2, float c0r3, float c1r0, float c1r1, float c1r2,
               float c1r3, float c2r0, float c2r1, float c2r2, float c2r3, float c3r0, float c3r1,
               float c3r2, float c3r3)
    : m_{c0r0, c1r0, c2r0, c3r0, c0r1, c1r1, c2r1, c3r1,
         c0r2, c1r2, c2r2, c3r2, c0r3, c1r3, c2r3, c3r3}
{
}

matrix matrix::identity()
{
    static const matrix m(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
    return m;
}

matrix matrix::zero()
{
    static const matrix m(0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
    return m;
}

matrix& matrix::operator+=(const matrix& o)
{
    for (int i = 0; i < 16; ++i)
        m_[i] += o.m_[i];
    return *this;
}

matrix& matrix::operator-=(const matrix& o)
{
    for (int i = 0; i < 16; ++i)
        m_[i] -= o.m_[i];
    return *this;
}

matrix& matrix::operator*=(const matrix& o) { return *this = *this * o; }

// Scales all sixteen elements, w row included, so the point transform is unchanged by it: times 2
// doubles both x and w, and the division cancels the factor.
matrix& matrix::operator*=(float s)
{
    for (float& e : m_)
        e *= s;
    return *this;
}

matrix operator+(const matrix& a) { return a; }
matrix operator-(const matrix& a) { return a * -1.0f; }
matrix operator+(const matrix& a, const matrix& b) { return matrix(a) += b; }
matrix operator-(const matrix& a, const matrix& b) { return matrix(a) -= b; }
matrix operator*(const matrix& a, float s) { return matrix(a) *= s; }
matrix operator*(float s, const matrix& a) { return matrix(a) *= s; }
matrix operator/(const matrix& a, float s) { return matrix(a) /= s; }

void matrix::set_column_vector(int j, const vector& v)
{
    m_[j] = v.x;
    m_[4 + j] = v.y;
    m_[8 + j] = v.z;
}

void matrix::set_row_vector(int i, const vector& v)
{
    m_[4 * i] = v.x;
    m_[4 * i + 1] = v.y;
    m_[4 * i + 2] = v.z;
}

matrix matrix::get_transposed() const
{
    matrix t;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            t.m_[4 * c + r] = m_[4 * r + c];
    return t;
}

void matrix::swap_rows(int a, int b) { swap_rows_of(m_, a, b); }

matrix matrix::linear_transform(const matrix& n) const
{
    matrix r = n;
    for (int j = 0; j < 3; ++j)
        r.set_column_vector(j, linear_transform(n.column_vector(j)));
    return r;
}

// Reduces a copy to upper triangular form, where the determinant is the product of the pivots,
// with its sign flipped once for each row swap.
float matrix::determinant() const
{
    float a[16];
    std::copy(m_, m_ + 16, a);
    float det = 1.0f;
    for (int i = 0; i < 4; ++i) {
        const int p = pivot_row(a, i, i);
        // The pivot has the largest magnitude left in its column, so a zero here means the whole
        // rest of the column is zero and the matrix is singular.
        if (a[4 * p + i] == 0.0f)
            return 0.0f;
        if (p != i) {
            swap_rows_of(a, p, i);
            det = -det;
        }
        const float pivot = a[4 * i + i];
        for (int r = i + 1; r < 4; ++r) {
            const float f = a[4 * r + i] / pivot;
            for (int c = i; c < 4; ++c)
                a[4 * r + c] -= f * a[4 * i + c];
        }
        det *= pivot;
    }
    return det;
}

// The bound is absolute, so the overall scale counts: a uniform scale by 0.01 has determinant
// 0.000001.
bool matrix::is_regular() const { return std::fabs(determinant()) >= value_tolerance; }

bool matrix::is_affine() const
{
    return is_zero(m_[12]) && is_zero(m_[13]) && is_zero(m_[14]) && is_one(m_[15]);
}

bool matrix::is_linear() const
{
    return is_affine() && is_zero(m_[3]) && is_zero(m_[7]) && is_zero(m_[11]);
}

matrix matrix::translation_component() const
{
    matrix t;
    t.m_[3] = m_[3];
    t.m_[7] = m_[7];
    t.m_[11] = m_[11];
    return t;
}

// Clears the last column down to its third element; the bottom row is kept as it is.
matrix matrix::linear_component() const
{
    matrix l = *this;
    l.m_[3] = l.m_[7] = l.m_[11] = 0.0f;
    return l;
}

// Also zeroes the bottom row under the three columns, while the last column stays untouched.
void matrix::normalize_columns()
{
    for (int j = 0; j < 3; ++j) {
        set_column_vector(j, column_vector(j).get_normalized());
        m_[12 + j] = 0.0f;
    }
}

void matrix::normalize_rows()
{
    for (int i = 0; i < 3; ++i)
        set_row_vector(i, row_vector(i).get_normalized());
}

// Gauss-Jordan elimination: the row operations that turn `a` into the identity are repeated on
// `b`, which starts as the identity and ends as the inverse.
matrix matrix::get_inverted() const
{
    float a[16];
    std::copy(m_, m_ + 16, a);
    matrix inv;
    float* b = inv.m_;
    for (int i = 0; i < 4; ++i) {
        const int p = pivot_row(a, i, i);
        if (p != i) {
            swap_rows_of(a, p, i);
            swap_rows_of(b, p, i);
        }
        // Copied first, because the loop overwrites this element with 1 when c reaches i and the
        // later columns still need the old value.
        const float pivot = a[4 * i + i];
        for (int c = 0; c < 4; ++c) {
            a[4 * i + c] /= pivot;
            b[4 * i + c] /= pivot;
        }
        // Clears the column above the pivot as well as below it, so no back substitution is
        // needed.
        for (int r = 0; r < 4; ++r) {
            if (r == i)
                continue;
            const float f = a[4 * r + i];
            for (int c = 0; c < 4; ++c) {
                a[4 * r + c] -= f * a[4 * i + c];
                b[4 * r + c] -= f * b[4 * i + c];
            }
        }
    }
    return inv;
}

// Adding to the last column equals multiplying by a translation on the left only while the bottom
// row is 0, 0, 0, 1.
matrix& matrix::translate(const vector& v)
{
    m_[3] += v.x;
    m_[7] += v.y;
    m_[11] += v.z;
    return *this;
}

matrix& matrix::rotate(const vector& axis, float degrees)
{
    const vector n = axis.get_normalized();
    const float x = n.x, y = n.y, z = n.z;
    const float rad = to_radians(degrees);
    const float c = std::cos(rad), s = std::sin(rad), t = 1.0f - c;
    // The axis-angle rotation matrix, listed column by column as the constructor takes it. For 90
    // degrees about z, c = 0 and s = 1, so the first column is (0, 1, 0): x turns onto y.
    const matrix r(c + t * x * x, t * x * y + s * z, t * x * z - s * y, 0.0f,
                   t * x * y - s * z, c + t * y * y, t * y * z + s * x, 0.0f,
                   t * x * z + s * y, t * y * z - s * x, c + t * z * z, 0.0f,
                   0.0f, 0.0f, 0.0f, 1.0f);
    return *this = r * *this;
}

matrix& matrix::rotate_xy(float degrees) { return rotate(vector::z_dir(), degrees); }
matrix& matrix::rotate_yz(float degrees) { return rotate(vector::x_dir(), degrees); }
matrix& matrix::rotate_zx(float degrees) { return rotate(vector::y_dir(), degrees); }

// Moves `at` to the origin, turns, and moves back. With 90 degrees about z at (1, 0, 0), the point
// (2, 0, 0) goes to (1, 0, 0), then (0, 1, 0), then (1, 1, 0).
matrix& matrix::rotate_at(const vector& axis, float degrees, const vector& at)
{
    translate(-at);
    rotate(axis, degrees);
    return translate(at);
}

matrix& matrix::rotate_xy_at(float degrees, const vector& at)
{
    return rotate_at(vector::z_dir(), degrees, at);
}

matrix& matrix::rotate_yz_at(float degrees, const vector& at)
{
    return rotate_at(vector::x_dir(), degrees, at);
}

matrix& matrix::rotate_zx_at(float degrees, const vector& at)
{
    return rotate_at(vector::y_dir(), degrees, at);
}

matrix& matrix::scale(const vector& dir, float ratio)
{
    const vector d = dir.get_normalized();
    // Only the part along d changes: a ratio of 3 along x gives k = 2 and a first element of 3,
    // with the other diagonal elements left at 1.
    const float k = ratio - 1.0f;
    // I + k·d·dᵀ is symmetric, so its column order equals its row order.
    const matrix s(1.0f + k * d.x * d.x, k * d.x * d.y, k * d.x * d.z, 0.0f,
                   k * d.y * d.x, 1.0f + k * d.y * d.y, k * d.y * d.z, 0.0f,
                   k * d.z * d.x, k * d.z * d.y, 1.0f + k * d.z * d.z, 0.0f,
                   0.0f, 0.0f, 0.0f, 1.0f);
    return *this = s * *this;
}

matrix& matrix::scale_at(const vector& dir, float ratio, const vector& at)
{
    translate(-at);
    scale(dir, ratio);
    return translate(at);
}

matrix& matrix::equally_scale(float ratio)
{
    matrix s;
    s.m_[0] = s.m_[5] = s.m_[10] = ratio;
    return *this = s * *this;
}

matrix& matrix::equally_scale_at(float ratio, const vector& at)
{
    translate(-at);
    equally_scale(ratio);
    return translate(at);
}

matrix& matrix::look_at(const vector& camera_pos, const vector& focus, const vector& up)
{
    const vector d = focus - camera_pos;
    // h is the heading of the view direction from +z towards +x, and v below is its angle from +y.
    // Looking along +x gives 90 for both, so the first turn is 90 degrees, the second 0, and +x
    // ends on -z.
    const float h = to_degrees(std::atan2(d.x, d.z));
    const float v = acos_degrees(d.y / d.length());
    matrix view;
    view.translate(-camera_pos);
    view.rotate(vector::y_dir(), 180.0f - h);
    view.rotate(vector::x_dir(), v - 90.0f);
    // Measured only after the first two turns, since the roll is the angle still left between `up`
    // and +y in the xy plane. `up` need not be perpendicular to the view; its part along z is
    // ignored.
    const vector u = view.linear_transform(up);
    const float r = to_degrees(std::atan2(u.y, u.x));
    view.rotate(vector::z_dir(), 90.0f - r);
    return *this = view * *this;
}

matrix& matrix::transform_of(const vector& from, const vector& to)
{
    // `from` must have a length, as it divides both the direction and the ratio.
    const float from_length = from.length();
    const float to_length = to.length();
    const vector a = from / from_length;
    const vector b = to / to_length;
    matrix s;
    s.scale(a, to_length / from_length);
    matrix r;
    r.rotate(cross_product(a, b).get_normalized(), acos_degrees(dot_product(a, b)));
    // The scale acts first because its direction is that of `from` before the turn. From (1, 0, 0)
    // to (0, 2, 0) it doubles x, then turns 90 degrees about z.
    return *this = r * s * *this;
}

std::ostream& operator<<(std::ostream& os, const matrix& m)
{
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r)
            os << m(r, c) << ' ';
    return os;
}

std::istream& operator>>(std::istream& is, matrix& m)
{
    // Read into a local array first, so a failure part-way leaves m as it was.
    float v[16];
    for (float& e : v)
        is >> e;
    if (is)
        m = matrix(v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8], v[9], v[10], v[11], v[12],
                   v[13], v[14], v[15]);
    return is;
}

} // namespace pelarn
