// How often the toolkit laid out a long text: the test program offers its own
// pango_layout_set_text (text_box_proxy_test.cpp, see tests/CMakeLists.txt), which
// counts the texts of at least `long_paragraph` bytes it is given and hands every
// call on to Pango.
#pragma once
#include <cstddef>

namespace pelarn::test::text_box_test_detail {

constexpr std::size_t long_paragraph = 200000;
extern int long_layouts;

} // namespace pelarn::test::text_box_test_detail
