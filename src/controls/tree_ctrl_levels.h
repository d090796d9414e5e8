// How deep the toolkit's tree controls nest the items of the document's own trees.
//
// The toolkit's tree control walks its items recursively (to paint, lay out, hit
// and delete them), one call level per level of nesting, so a chain of models or
// joints tens of thousands deep would overflow the call stack inside it. The trees
// that mirror such a chain nest their items down to `deepest_tree_ctrl_level` and
// show whatever lies deeper on that level, in depth-first order, right after the
// deepest item of its line: every object keeps its row, its order and its name;
// only the indentation stops growing. Real documents stay far above the limit (the
// native file holds a few hundred levels at most).
#pragma once

namespace pelarn {

// The root item is on level 0.
constexpr int deepest_tree_ctrl_level = 256;

// Where an item goes in the tree control: the item to append it to and its level.
template <class Item>
struct tree_ctrl_place {
    Item parent;
    int level = 0;

    // The place of the children of `item`, which was appended at this place.
    tree_ctrl_place children_of(const Item& item) const
    {
        if (level < deepest_tree_ctrl_level) return {item, level + 1};
        return *this;
    }
};

} // namespace pelarn
