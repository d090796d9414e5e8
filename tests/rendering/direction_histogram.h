// A chi-square test of sampled directions against the density that claims to
// describe them: the sphere is cut into equal-area cells (uniform in y and in the
// angle around y), each cell's expected share is the density integrated over it, and
// the observed counts must agree.
#pragma once
#include <cmath>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "core/vector.h"

namespace pelarn::test {

class direction_histogram {
public:
    // y is cut into `y_cells`, the angle around y into `phi_cells`.
    direction_histogram(int y_cells, int phi_cells) : y_cells_(y_cells), phi_cells_(phi_cells)
    {
        counts_.assign(static_cast<std::size_t>(y_cells * phi_cells), 0.0);
    }

    void add(const vector& d)
    {
        ++total_;
        const float len = d.length();
        if (!(len > 0.999f && len < 1.001f)) {
            ++not_unit_;
            return;
        }
        counts_[cell_of(d)] += 1.0;
    }

    int not_unit() const { return not_unit_; }

    // Empty when the counts fit the density; otherwise a description of the misfit.
    // The density is per unit solid angle; a sample in a cell of zero density, or a
    // chi-square beyond df + 4 sqrt(2 df) (far out in the tail), is a misfit.
    std::string misfit(const std::function<float(const vector&)>& pdf) const
    {
        const int sub = 8;
        const double pi = 3.14159265358979;
        const double dy = 2.0 / y_cells_;
        const double dphi = 2.0 * pi / phi_cells_;
        double chi2 = 0.0;
        int df = -1;
        double pooled_obs = 0.0;
        double pooled_exp = 0.0;
        std::ostringstream why;
        for (int iy = 0; iy < y_cells_; ++iy) {
            for (int ip = 0; ip < phi_cells_; ++ip) {
                double mass = 0.0;
                for (int a = 0; a < sub; ++a) {
                    for (int b = 0; b < sub; ++b) {
                        const double y = -1.0 + dy * (iy + (a + 0.5) / sub);
                        const double phi = dphi * (ip + (b + 0.5) / sub);
                        const double r = std::sqrt(std::max(0.0, 1.0 - y * y));
                        const vector d(static_cast<float>(r * std::sin(phi)), static_cast<float>(y),
                                       static_cast<float>(r * std::cos(phi)));
                        mass += pdf(d) * (dy / sub) * (dphi / sub);
                    }
                }
                const double expected = mass * total_;
                const double observed = counts_[static_cast<std::size_t>(iy * phi_cells_ + ip)];
                if (expected <= 0.0 && observed > 0.0)
                    why << observed << " samples in a cell of zero density (y cell " << iy << ", angle cell " << ip
                        << "); ";
                if (expected < 5.0) {
                    pooled_obs += observed;
                    pooled_exp += expected;
                    continue;
                }
                chi2 += (observed - expected) * (observed - expected) / expected;
                ++df;
            }
        }
        if (pooled_exp >= 5.0) {
            chi2 += (pooled_obs - pooled_exp) * (pooled_obs - pooled_exp) / pooled_exp;
            ++df;
        }
        if (not_unit_ > 0)
            why << not_unit_ << " samples not of unit length; ";
        const double limit = df + 4.0 * std::sqrt(2.0 * df);
        if (chi2 > limit)
            why << "chi-square " << chi2 << " above " << limit << " for " << df << " degrees of freedom; ";
        return why.str();
    }

private:
    std::size_t cell_of(const vector& d) const
    {
        int iy = static_cast<int>((d.y + 1.0f) * 0.5f * static_cast<float>(y_cells_));
        iy = std::min(std::max(iy, 0), y_cells_ - 1);
        double phi = std::atan2(static_cast<double>(d.x), static_cast<double>(d.z));
        if (phi < 0.0)
            phi += 2.0 * 3.14159265358979;
        int ip = static_cast<int>(phi / (2.0 * 3.14159265358979) * phi_cells_);
        ip = std::min(std::max(ip, 0), phi_cells_ - 1);
        return static_cast<std::size_t>(iy * phi_cells_ + ip);
    }

    int y_cells_;
    int phi_cells_;
    std::vector<double> counts_;
    double total_ = 0.0;
    int not_unit_ = 0;
};

} // namespace pelarn::test
