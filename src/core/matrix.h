// The 4x4 transform: sixteen floats stored row by row (element (r, c) at 4r + c).
// Points and directions are column vectors multiplied on the right (p' = M · p) with a
// division by w for points; the translation is the last column. The builders
// pre-multiply (M ← X · M), so each new transform acts after those already in M.
// Angles are in degrees.
#pragma once
#include <cstring>
#include <iosfwd>

#include "core/vector.h"

namespace pelarn {

class matrix {
public:
    // The identity.
    matrix()
    {
        for (int i = 0; i < 16; ++i)
            m_[i] = (i % 5 == 0) ? 1.0f : 0.0f;
    }
    // Sixteen values given column by column (the first four are column 0), the order
    // of the text form and of OpenGL.
    matrix(float c0r0, float c0r1, float c0r2, float c0r3, float c1r0, float c1r1, float c1r2,
           float c1r3, float c2r0, float c2r1, float c2r2, float c2r3, float c3r0, float c3r1,
           float c3r2, float c3r3);

    static matrix identity();
    static matrix zero();

    float& operator()(int row, int col) { return m_[4 * row + col]; }
    float operator()(int row, int col) const { return m_[4 * row + col]; }
    // The sixteen values row by row; `get_transposed().data()` is the column order
    // that OpenGL expects.
    const float* data() const { return m_; }

    matrix& operator+=(const matrix& o);
    matrix& operator-=(const matrix& o);
    matrix& operator*=(const matrix& o);
    matrix& operator*=(float s);
    matrix& operator/=(float s) { return *this *= 1.0f / s; }

    friend matrix operator*(const matrix& a, const matrix& b)
    {
        matrix r;
        for (int i = 0; i < 4; ++i) {
            const float* ai = a.m_ + 4 * i;
            for (int j = 0; j < 4; ++j)
                r.m_[4 * i + j] =
                    ai[0] * b.m_[j] + ai[1] * b.m_[4 + j] + ai[2] * b.m_[8 + j] + ai[3] * b.m_[12 + j];
        }
        return r;
    }
    // The point transform: M · (x, y, z, 1) divided by its w (unchecked for w = 0).
    friend vector operator*(const matrix& a, const vector& p)
    {
        const float* m = a.m_;
        const float w = m[12] * p.x + m[13] * p.y + m[14] * p.z + m[15];
        return vector((m[0] * p.x + m[1] * p.y + m[2] * p.z + m[3]) / w,
                      (m[4] * p.x + m[5] * p.y + m[6] * p.z + m[7]) / w,
                      (m[8] * p.x + m[9] * p.y + m[10] * p.z + m[11]) / w);
    }
    // Bitwise: -0 differs from 0, a NaN equals the same NaN.
    friend bool operator==(const matrix& a, const matrix& b)
    {
        return std::memcmp(a.m_, b.m_, sizeof a.m_) == 0;
    }
    friend bool operator!=(const matrix& a, const matrix& b) { return !(a == b); }

    // (M[0][j], M[1][j], M[2][j]); the setter leaves M[3][j].
    vector column_vector(int j) const { return vector(m_[j], m_[4 + j], m_[8 + j]); }
    void set_column_vector(int j, const vector& v);
    // (M[i][0], M[i][1], M[i][2]); the setter leaves M[i][3].
    vector row_vector(int i) const { return vector(m_[4 * i], m_[4 * i + 1], m_[4 * i + 2]); }
    void set_row_vector(int i, const vector& v);
    matrix get_transposed() const;
    void swap_rows(int a, int b);

    // The upper-left 3x3 block times v: no translation, no division.
    vector linear_transform(const vector& v) const
    {
        return vector(m_[0] * v.x + m_[1] * v.y + m_[2] * v.z,
                      m_[4] * v.x + m_[5] * v.y + m_[6] * v.z,
                      m_[8] * v.x + m_[9] * v.y + m_[10] * v.z);
    }
    // A copy of n whose first three columns have their x, y, z parts turned by the
    // 3x3 block; n's last column and bottom row stay.
    matrix linear_transform(const matrix& n) const;

    float determinant() const;
    bool is_regular() const;
    bool is_affine() const;
    bool is_linear() const;
    matrix translation_component() const;
    matrix linear_component() const;

    void normalize_columns();
    void normalize_rows();

    // Meaningless (non-finite) for a matrix that is not regular; callers check
    // `is_regular` where it matters.
    matrix get_inverted() const;
    void invert() { *this = get_inverted(); }

    matrix& translate(const vector& v);
    matrix& rotate(const vector& axis, float degrees);
    matrix& rotate_xy(float degrees);
    matrix& rotate_yz(float degrees);
    matrix& rotate_zx(float degrees);
    matrix& rotate_at(const vector& axis, float degrees, const vector& at);
    matrix& rotate_xy_at(float degrees, const vector& at);
    matrix& rotate_yz_at(float degrees, const vector& at);
    matrix& rotate_zx_at(float degrees, const vector& at);
    matrix& scale(const vector& dir, float ratio);
    matrix& scale_at(const vector& dir, float ratio, const vector& at);
    matrix& equally_scale(float ratio);
    matrix& equally_scale_at(float ratio, const vector& at);
    // The viewing transform: the camera ends at the origin looking along -z with `up`
    // along +y. Coincident camera_pos and focus give a non-finite matrix.
    matrix& look_at(const vector& camera_pos, const vector& focus, const vector& up);
    // Scales along `from` by |to| / |from|, then turns `from` onto `to`.
    matrix& transform_of(const vector& from, const vector& to);

private:
    float m_[16];
};

matrix operator+(const matrix& a);
matrix operator-(const matrix& a);
matrix operator+(const matrix& a, const matrix& b);
matrix operator-(const matrix& a, const matrix& b);
matrix operator*(const matrix& a, float s);
matrix operator*(float s, const matrix& a);
matrix operator/(const matrix& a, float s);

// Text form: the sixteen values column by column, each followed by one blank, in the
// stream's number format. Reading takes sixteen numbers in the same order and leaves
// the matrix unchanged when they cannot be read.
std::ostream& operator<<(std::ostream& os, const matrix& m);
std::istream& operator>>(std::istream& is, matrix& m);

} // namespace pelarn
