// The round depth-of-field kernel, its creator and the per-run kernel cache.
#include <gtest/gtest.h>

#include <ostream>
#include <vector>

#include "rendering/effects/circle_dof_matrix.h"
#include "rendering/effects/circle_dof_matrix_creator.h"
#include "rendering/effects/dof_matrix_cache.h"
#include "support/test_helpers.h"

namespace pelarn::test {
namespace {

// Checks the disc kernel against hand-counted tables for radii 1 to 5, then rows beyond its edge,
// refused radii, the creator and the cache. A half width a for row j stands for columns 1 - a to a
// - 1, that is 2a - 1 elements. Radius 3 has half widths 3, 2, 2, so S = 5 + 3 + 3 = 11, while the
// whole disc repeats rows 1 and 2 above the centre and holds 5 + 2 x (3 + 3) = 17. The cache is
// tested with a creator that counts its calls and leaves the building to its base class.
struct kernel_case {
    int radius;
    std::vector<int> half_widths;
    int row_zero_sum;  // S: the element count of rows 0 .. R - 1
    int elements;      // the whole disc
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of the
// struct.
void PrintTo(const kernel_case& c, std::ostream* out)
{
    *out << "radius " << c.radius;
}

class circle_dof_matrix_test : public ::testing::TestWithParam<kernel_case> {};

TEST_P(circle_dof_matrix_test, is_a_disc_of_equal_weights_one_over_half_its_rows)
{
    const circle_dof_matrix m(GetParam().radius);
    EXPECT_EQ(m.half_widths(), GetParam().half_widths);
    EXPECT_EQ(m.weight(0.0f, 0.0f), 1.0f / static_cast<float>(GetParam().row_zero_sum));
    // For radii 1 and 2 this point lies outside the disc and still has the full weight: weight()
    // does not test membership, so callers must keep to row_extent().
    EXPECT_EQ(m.weight(-1.0f, 2.0f), m.weight(0.0f, 0.0f));

    int first = 0;
    int end = 0;
    m.row_range(first, end);
    EXPECT_EQ(first, 1 - GetParam().radius);
    EXPECT_EQ(end, GetParam().radius);
    int elements = 0;
    for (int j = first; j < end; ++j) {
        int column_first = 0;
        int column_end = 0;
        m.row_extent(j, column_first, column_end);
        // The table holds rows 0 to R - 1 only; a negative row takes the half width of its mirror
        // image.
        const int a = GetParam().half_widths[j < 0 ? -j : j];
        EXPECT_EQ(column_first, 1 - a) << "row " << j;
        EXPECT_EQ(column_end, a) << "row " << j;
        elements += column_end - column_first;
    }
    EXPECT_EQ(elements, GetParam().elements);
}

INSTANTIATE_TEST_SUITE_P(radii, circle_dof_matrix_test,
                         ::testing::Values(kernel_case{1, {1}, 1, 1}, kernel_case{2, {2, 1}, 4, 5},
                                           kernel_case{3, {3, 2, 2}, 11, 17}, kernel_case{4, {4, 3, 3, 2}, 20, 33},
                                           kernel_case{5, {5, 4, 4, 4, 3}, 35, 61}),
                         [](const ::testing::TestParamInfo<kernel_case>& info) {
                             return "radius_" + std::to_string(info.param.radius);
                         });

TEST(circle_dof_matrix_edge_test, rows_outside_the_kernel_have_no_columns)
{
    const circle_dof_matrix m(3);
    int first = 7;
    int end = 7;
    // Rows run from -2 to 2 here, so 3 and -3 are the first ones outside. An empty row is an empty
    // half-open range, which a column loop passes over without a special case.
    m.row_extent(3, first, end);
    EXPECT_EQ(first, end);
    m.row_extent(-3, first, end);
    EXPECT_EQ(first, end);
}

TEST(circle_dof_matrix_edge_test, a_radius_below_one_is_refused)
{
    EXPECT_THROW_MESSAGE(circle_dof_matrix(0), std::invalid_argument, "invalid radius");
    EXPECT_THROW_MESSAGE(circle_dof_matrix(-2), std::invalid_argument, "invalid radius");
}

TEST(circle_dof_matrix_creator_test, makes_round_kernels_of_the_radius_under_the_name_circle)
{
    const circle_dof_matrix_creator creator;
    EXPECT_EQ(creator.name(), "circle");
    EXPECT_EQ(creator.label(), "Circle");
    const std::unique_ptr<dof_matrix> m = creator.create(3, 1.5f, 20.0f);
    const auto* circle = dynamic_cast<const circle_dof_matrix*>(m.get());
    ASSERT_NE(circle, nullptr);
    EXPECT_EQ(circle->half_widths(), (std::vector<int>{3, 2, 2}));
}

// Counts what it creates and remembers the shape arguments.
class counting_creator : public circle_dof_matrix_creator {
public:
    std::unique_ptr<dof_matrix> create(int radius, float angle, float intensity) const override
    {
        // The counters are mutable because create() is const.
        ++created;
        last_angle = angle;
        last_intensity = intensity;
        return circle_dof_matrix_creator::create(radius, angle, intensity);
    }
    mutable int created = 0;
    mutable float last_angle = 0.0f;
    mutable float last_intensity = 0.0f;
};

TEST(dof_matrix_cache_test, builds_each_radius_once_with_the_run_s_angle_and_intensity)
{
    const counting_creator creator;
    dof_matrix_cache cache(creator, 0.5f, 8.0f);
    const dof_matrix& two = cache.get(2);
    // Equal addresses show that the second request returned the stored kernel; the three get()
    // calls therefore cost two creations.
    EXPECT_EQ(&cache.get(2), &two);
    const dof_matrix& three = cache.get(3);
    EXPECT_NE(&three, &two);
    EXPECT_EQ(creator.created, 2);
    EXPECT_EQ(cache.size(), 2);
    EXPECT_EQ(creator.last_angle, 0.5f);
    EXPECT_EQ(creator.last_intensity, 8.0f);
}

} // namespace
} // namespace pelarn::test
