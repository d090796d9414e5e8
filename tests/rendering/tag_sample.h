// A sample of the sample tree's tests: a tag, and the ball the tree keeps of it.
#pragma once
#include "core/vector.h"

namespace pelarn::test {

struct tag_sample {
    int tag;
    vector centre;
    float reach;

    using rest_type = int;
    const vector& ball_centre() const { return centre; }
    float ball_reach() const { return reach; }
    int rest() const { return tag; }
    static tag_sample with_ball(int tag, const vector& centre, float reach) { return {tag, centre, reach}; }
};

} // namespace pelarn::test
