// The median that every benchmark of this folder reports.
#pragma once
#include <algorithm>
#include <vector>

namespace pelarn::bench {

// The middle value (the mean of the two middle ones for an even count); 0 for none.
inline double median_of(std::vector<double> values)
{
    if (values.empty()) return 0.0;
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : 0.5 * (values[n / 2 - 1] + values[n / 2]);
}

} // namespace pelarn::bench
