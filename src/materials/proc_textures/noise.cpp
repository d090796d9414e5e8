#include "materials/proc_textures/noise.h"

#include <cmath>

namespace pelarn {

namespace {

// Frequency factor between octaves; deliberately not 2, so that octaves do not
// line up on the same lattice points.
constexpr float lacunarity = 1.99f;

// Beyond this magnitude a float is not converted to int directly (the conversion
// would overflow); such values are whole numbers anyway.
constexpr float int_safe_limit = 2147483520.0f;

// The lattice cell of one coordinate: the cell index masked to 0..255 and the
// offset inside the cell in [0, 1). Huge and non-finite coordinates are reduced
// without an out-of-range integer conversion: huge values keep their exact cell
// index modulo 256, a non-finite one gives cell 0 and a non-finite offset.
inline void lattice_cell(float x, int& cell, float& offset)
{
    const float f = std::floor(x);
    offset = x - f;
    if (std::fabs(f) < int_safe_limit) {
        cell = static_cast<int>(f) & 255;
    } else if (std::isfinite(f)) {
        float m = std::fmod(f, 256.0f);
        if (m < 0.0f) m += 256.0f;
        cell = static_cast<int>(m);
    } else {
        cell = 0;
    }
}

// 6t^5 - 15t^4 + 10t^3, from t^3 and t^4 each rounded to float.
inline float fade(float t)
{
    const float t3 = t * t * t;
    const float t4 = t3 * t;
    return 6.0f * t4 * t - 15.0f * t4 + 10.0f * t3;
}

inline float lerp(float w, float lo, float hi)
{
    return (1.0f - w) * lo + w * hi;
}

inline float fbm_sum(const vector& p, const vector& center, const vector& size, float persistence, int octaves,
                     bool absolute)
{
    vector q = noise_space_point(p, center, size);
    float sum = 0.0f;
    float amplitude = 1.0f;
    for (int i = 0; i < octaves; ++i) {
        const float n = perlin_noise(q);
        sum += (absolute ? std::fabs(n) : n) * amplitude;
        q *= lacunarity;
        amplitude *= persistence;
    }
    return sum;
}

// The sixteen gradients as coefficients of the offsets (a, b, c): the first
// offset is a for h < 8 and for 12, 13, else b; the second is b for h < 4 and for
// 12, 13, else c; bit 0 negates the first, bit 1 the second.
struct gradient {
    float a, b, c;
};
constexpr gradient gradients[16] = {
    {1, 1, 0},  {-1, 1, 0},  {1, -1, 0},  {-1, -1, 0},  // a + b
    {1, 0, 1},  {-1, 0, 1},  {1, 0, -1},  {-1, 0, -1},  // a + c
    {0, 1, 1},  {0, -1, 1},  {0, 1, -1},  {0, -1, -1},  // b + c
    {1, 1, 0},  {-1, 1, 0},  {0, 1, -1},  {0, -1, -1},  // a + b twice, b + c twice
};

// The first half of the table; the second half repeats it.
constexpr std::int32_t permutation_256[256] = {
    34, 122, 69, 127, 251, 156, 57, 160, 111, 104, 190, 220, 173, 232, 210, 185, 63, 20, 191, 141, 176, 0, 61,
    201, 30, 248, 44, 224, 115, 146, 136, 46, 213, 153, 77, 205, 228, 143, 113, 108, 149, 74, 158, 229, 151,
    133, 58, 129, 105, 73, 211, 245, 187, 112, 35, 233, 38, 87, 155, 177, 154, 119, 114, 166, 43, 24, 42, 163,
    9, 62, 207, 54, 218, 192, 203, 64, 138, 17, 144, 5, 250, 212, 66, 49, 55, 148, 198, 142, 255, 184, 219,
    116, 14, 2, 22, 102, 243, 90, 107, 244, 225, 140, 186, 95, 150, 226, 51, 18, 204, 83, 209, 252, 4, 25, 86,
    3, 202, 161, 52, 40, 165, 32, 246, 180, 123, 182, 178, 28, 137, 181, 188, 81, 10, 84, 96, 239, 200, 193,
    109, 172, 1, 169, 100, 230, 170, 82, 68, 99, 88, 67, 33, 120, 145, 168, 72, 240, 97, 71, 8, 15, 19, 214,
    118, 80, 101, 241, 197, 231, 131, 26, 37, 171, 183, 12, 215, 242, 65, 222, 78, 94, 152, 130, 194, 76, 79,
    126, 134, 13, 238, 70, 45, 59, 189, 6, 132, 27, 179, 157, 31, 92, 249, 196, 7, 23, 98, 106, 117, 41, 247,
    21, 167, 93, 56, 110, 223, 50, 253, 128, 121, 85, 60, 206, 103, 164, 217, 234, 199, 221, 159, 29, 75, 147,
    175, 53, 16, 236, 124, 237, 208, 39, 174, 227, 195, 216, 162, 36, 91, 235, 125, 135, 11, 48, 89, 47, 139,
    254
};

constexpr std::array<std::int32_t, 512> doubled_permutation()
{
    std::array<std::int32_t, 512> table{};
    for (int i = 0; i < 512; ++i) table[i] = permutation_256[i & 255];
    return table;
}

} // namespace

const std::array<std::int32_t, 512> noise_permutation = doubled_permutation();



float noise_grad(int h, float a, float b, float c)
{
    // Each coefficient is -1, 0 or 1, so the products and the added zero are exact
    // and the sum equals the signed sum of the two chosen offsets. A table instead
    // of branches: the hash is random, and mispredicted branches would dominate.
    const gradient& g = gradients[h & 15];
    return g.a * a + g.b * b + g.c * c;
}

float perlin_noise(const vector& q)
{
    int xm, ym, zm;
    float fx, fy, fz;
    lattice_cell(q.x, xm, fx);
    lattice_cell(q.y, ym, fy);
    lattice_cell(q.z, zm, fz);

    const float wx = fade(fx);
    const float wy = fade(fy);
    const float wz = fade(fz);

    // The index one higher is taken after masking and may be 256: the table's
    // second half covers it.
    const std::int32_t* p = noise_permutation.data();
    const int a = p[xm] + ym;
    const int b = p[xm + 1] + ym;
    const int aa = p[a] + zm;
    const int ab = p[a + 1] + zm;
    const int ba = p[b] + zm;
    const int bb = p[b + 1] + zm;

    const float x0 = lerp(wx, noise_grad(p[aa] & 15, fx, fy, fz), noise_grad(p[ba] & 15, fx - 1, fy, fz));
    const float x1 =
        lerp(wx, noise_grad(p[ab] & 15, fx, fy - 1, fz), noise_grad(p[bb] & 15, fx - 1, fy - 1, fz));
    const float x2 =
        lerp(wx, noise_grad(p[aa + 1] & 15, fx, fy, fz - 1), noise_grad(p[ba + 1] & 15, fx - 1, fy, fz - 1));
    const float x3 = lerp(wx, noise_grad(p[ab + 1] & 15, fx, fy - 1, fz - 1),
                          noise_grad(p[bb + 1] & 15, fx - 1, fy - 1, fz - 1));
    return lerp(wz, lerp(wy, x0, x1), lerp(wy, x2, x3));
}

vector noise_space_point(const vector& p, const vector& center, const vector& size)
{
    const vector d = p - center;
    return vector(size.x != 0.0f ? d.x / size.x : 0.0f, size.y != 0.0f ? d.y / size.y : 0.0f,
                  size.z != 0.0f ? d.z / size.z : 0.0f);
}

float noise_at(const vector& p, const vector& center, const vector& size)
{
    return perlin_noise(noise_space_point(p, center, size));
}

float noise_fbm(const vector& p, const vector& center, const vector& size, float persistence, int octaves)
{
    return fbm_sum(p, center, size, persistence, octaves, false);
}

float noise_turbulence(const vector& p, const vector& center, const vector& size, float persistence,
                       int octaves)
{
    return fbm_sum(p, center, size, persistence, octaves, true);
}

} // namespace pelarn
