// A kd-tree over the elements of one vector, for finding every element within a radius
// of a point (the vertex merges find their near vertices with it).
//
// Rule: the tree holds references into the element vector it was built over and is
// valid only while that vector is unchanged; its users build it, query it and drop it
// before they change anything.
//
// Choices: every node holds one element (the median of its range), so the tree has
// exactly one node per element and the node vector is reserved once up front: it never
// reallocates and child pointers stay valid. The range is split by selection
// (nth_element), not by sorting. The cells are the parent's box cut at the split, not
// boxes recomputed from the points, so the axis follows the cell's shape. The
// collector type decides what a query carries and collects.
#pragma once
#include <algorithm>
#include <cstdint>
#include <vector>

#include "core/vector.h"
#include "models/mesh_records.h"

namespace pelarn {

// One query for near vertices: the point, the squared radius and where the finds go.
struct near_vertex_collector {
    vector point;
    float radius2 = 0.0f;
    std::vector<const vertex*>* found = nullptr;

    void collect(const vertex& v, const vector& position)
    {
        if ((position - point).length2() < radius2) found->push_back(&v);
    }
};

inline vector vertex_position(const vertex& v) { return v.pos; }

template <class Element, class Collector>
class kd_tree {
public:
    struct node {
        float split = 0.0f;
        // 0 x, 1 y, 2 z; leaf_axis for a leaf.
        std::int32_t axis = leaf_axis;
        // Elements not greater (left) and not smaller (right) than split on the axis.
        const node* left = nullptr;
        const node* right = nullptr;
        const Element* item = nullptr;
    };
    static constexpr std::int32_t leaf_axis = 3;
    // A plain function, not std::function: it runs once per visited node.
    using position_accessor = vector (*)(const Element&);

    kd_tree(const std::vector<Element>& elements, position_accessor position_of)
        : position_of_(position_of)
    {
        if (elements.empty()) return;
        nodes_.reserve(elements.size());
        cell box{position_of_(elements.front()), position_of_(elements.front())};
        std::vector<const Element*> items;
        items.reserve(elements.size());
        for (const Element& e : elements) {
            box.grow(position_of_(e));
            items.push_back(&e);
        }
        build(items.data(), items.data() + items.size(), box);
    }
    kd_tree(const kd_tree&) = delete;
    kd_tree& operator=(const kd_tree&) = delete;
    virtual ~kd_tree() = default;

    // Appends every element strictly within `radius` of `point` (in visiting order).
    void find_near(const vector& point, float radius, std::vector<const Element*>& out) const
    {
        if (nodes_.empty()) return;
        Collector c{point, radius * radius, &out};
        visit(nodes_.front(), c);
    }

    const std::vector<node>& nodes() const { return nodes_; }

private:
    struct cell {
        vector min;
        vector max;
        void grow(const vector& p)
        {
            for (int a = 0; a < 3; ++a) {
                coordinate(min, a) = std::min(coordinate(min, a), coordinate(p, a));
                coordinate(max, a) = std::max(coordinate(max, a), coordinate(p, a));
            }
        }
        void normalize()
        {
            for (int a = 0; a < 3; ++a) {
                if (coordinate(min, a) > coordinate(max, a)) std::swap(coordinate(min, a), coordinate(max, a));
            }
        }
    };

    static float& coordinate(vector& v, int axis) { return axis == 0 ? v.x : axis == 1 ? v.y : v.z; }
    static float coordinate(const vector& v, int axis) { return axis == 0 ? v.x : axis == 1 ? v.y : v.z; }

    const node* build(const Element** first, const Element** last, const cell& box)
    {
        const std::ptrdiff_t n = last - first;
        if (n == 1) {
            nodes_.push_back(node{0.0f, leaf_axis, nullptr, nullptr, *first});
            return &nodes_.back();
        }
        const vector extent = box.max - box.min;
        int axis = 0;
        if (extent.z > std::max(extent.x, extent.y))
            axis = 2;
        else if (extent.y > extent.x && extent.z <= extent.y)
            axis = 1;
        const Element** mid = first + n / 2;
        std::nth_element(first, mid, last, [&](const Element* a, const Element* b) {
            return coordinate(position_of_(*a), axis) < coordinate(position_of_(*b), axis);
        });
        const float split = coordinate(position_of_(**mid), axis);
        nodes_.push_back(node{split, axis, nullptr, nullptr, *mid});
        node* made = &nodes_.back();
        cell left_cell = box;
        coordinate(left_cell.max, axis) = split;
        left_cell.normalize();
        cell right_cell = box;
        coordinate(right_cell.min, axis) = split;
        right_cell.normalize();
        made->left = build(first, mid, left_cell);
        if (mid + 1 != last) made->right = build(mid + 1, last, right_cell);
        return made;
    }

    // Depth-first with an explicit stack: a degenerate tree (many equal coordinates)
    // must not exhaust the call stack.
    void visit(const node& root, Collector& c) const
    {
        std::vector<const node*> stack{&root};
        while (!stack.empty()) {
            const node* at = stack.back();
            stack.pop_back();
            if (at->left || at->right) {
                const float p = coordinate(c.point, at->axis);
                const float d = p - at->split;
                const bool right_is_near = at->split < p;
                const node* near_side = right_is_near ? at->right : at->left;
                const node* far_side = right_is_near ? at->left : at->right;
                if (far_side && d * d < c.radius2) stack.push_back(far_side);
                if (near_side) stack.push_back(near_side);
            }
            c.collect(*at->item, position_of_(*at->item));
        }
    }

    std::vector<node> nodes_;
    position_accessor position_of_;
};

using vertex_kd_tree = kd_tree<vertex, near_vertex_collector>;

} // namespace pelarn
