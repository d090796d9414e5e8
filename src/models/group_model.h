// The plain node of the model tree: no elements of its own; it gathers children and
// passes its matrix on to them.
//
// Large scenes hold group models by the ten thousand: they are made in a pool of
// their own (see util/slot_pool.h), which an open readies for the group models of the
// file, so that it writes a few huge pages instead of a fresh small page every
// fifteen models. Derived classes of another size come from the heap.
#pragma once
#include <cstddef>

#include "models/model.h"

namespace pelarn {

class group_model : public model {
public:
    PELARN_DECLARE_TYPE();

    group_model() = default;

    static void* operator new(std::size_t bytes);
    static void operator delete(void* p, std::size_t bytes) noexcept;

    // A free group model at the source's global placement, without children.
    model* clone() const override;
    // "group_model.png" of the resource folder, read once.
    wxImage icon() const override;
};

} // namespace pelarn
