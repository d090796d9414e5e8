// What one press of the UV view picked on one object: the object (a mesh or a
// handle), the drawing layer of the hit (lower layers win; 255 for none) and every
// element id hit on it. Once frozen, the record takes no more ids: the view freezes
// the records it hands to the editor.
#pragma once
#include <vector>

namespace pelarn {

class object;

class uv_view_click_info {
public:
    static constexpr int no_layer = 255;

    uv_view_click_info() = default;
    uv_view_click_info(object* o, int layer) : object_(o), layer_(layer) {}

    object* clicked() const { return object_; }
    int layer() const { return layer_; }
    const std::vector<int>& ids() const { return ids_; }
    bool frozen() const { return frozen_; }

    // Starts the record again for another object: no ids, not frozen.
    void reset(object* o, int layer);
    // std::logic_error "freezed!" once frozen.
    void add_id(int id);
    void freeze() { frozen_ = true; }

private:
    object* object_ = nullptr;
    int layer_ = no_layer;
    std::vector<int> ids_;
    bool frozen_ = false;
};

} // namespace pelarn
