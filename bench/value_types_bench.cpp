// The value-type operations that the renderer, the mesh code and the views run in
// inner loops.
#include <benchmark/benchmark.h>

#include "core/matrix.h"
#include "core/quaternion.h"
#include "core/vector.h"

namespace {

using pelarn::matrix;
using pelarn::quaternion;
using pelarn::vector;

// Rotation, uniform scale of 1.5 and translation together fill the matrix with non-trivial values,
// and since the scale is not zero it stays invertible, which the product and inverse benchmarks
// need.
matrix sample_matrix()
{
    matrix m;
    m.rotate(vector(1, 2, 3), 37).equally_scale(1.5f).translate(vector(4, -5, 6));
    return m;
}

void matrix_product(benchmark::State& state)
{
    matrix a = sample_matrix();
    const matrix b = sample_matrix().get_inverted();
    for (auto _ : state) {
        // Each product becomes the next left operand, so an iteration has to wait for the one
        // before it.
        benchmark::DoNotOptimize(a = a * b);
    }
}
BENCHMARK(matrix_product);

void point_transform(benchmark::State& state)
{
    const matrix m = sample_matrix();
    vector p(1, 2, 3);
    for (auto _ : state) {
        p = m * p;
        benchmark::DoNotOptimize(p);
    }
}
BENCHMARK(point_transform);

void matrix_inverse(benchmark::State& state)
{
    const matrix m = sample_matrix();
    for (auto _ : state) {
        benchmark::DoNotOptimize(m.get_inverted());
    }
}
BENCHMARK(matrix_inverse);

void matrix_determinant(benchmark::State& state)
{
    const matrix m = sample_matrix();
    for (auto _ : state) {
        benchmark::DoNotOptimize(m.determinant());
    }
}
BENCHMARK(matrix_determinant);

void quaternion_rotate(benchmark::State& state)
{
    // The axis (1, 2, 3) has length sqrt(14), about 3.74, so it is normalized before the
    // quaternion is built from it.
    const quaternion q = quaternion::from_rotation(37, vector(1, 2, 3).get_normalized());
    vector p(1, 2, 3);
    for (auto _ : state) {
        p = q.rotate(p);
        benchmark::DoNotOptimize(p);
    }
}
BENCHMARK(quaternion_rotate);

void vector_normalize(benchmark::State& state)
{
    vector v(1, 2, 3);
    for (auto _ : state) {
        // Scaling first keeps the input off unit length: after the first pass v has length 1, so
        // each later call normalizes a vector of length 1.5.
        v = (v * 1.5f).get_normalized();
        benchmark::DoNotOptimize(v);
    }
}
BENCHMARK(vector_normalize);

} // namespace
