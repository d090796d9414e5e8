/*
 * Trades a copied forest of joints with the skeleton's live one; whichever forest is outside the
 * skeleton belongs to this record and is deleted with it.
 */
#include "models/skeleton/skeleton_elements_memento.h"

#include <cstdio>

#include "models/skeleton/joint.h"
#include "models/skeleton/skeleton.h"

namespace pelarn {

skeleton_elements_memento::skeleton_elements_memento(skeleton& s) : skeleton_(&s)
{
    try {
        for (const joint* r : s.roots_) roots_.push_back(new joint(*r));
    } catch (...) {
        // The destructor does not run for a constructor that throws, so the copies made so far are
        // freed here.
        for (joint* r : roots_) delete r;
        throw;
    }
}

skeleton_elements_memento::~skeleton_elements_memento()
{
    for (joint* r : roots_) delete r;
}

std::string skeleton_elements_memento::description() const
{
    char text[64];
    std::snprintf(text, sizeof text, "edit skeleton id:%d", skeleton_->id());
    return text;
}

void skeleton_elements_memento::exchange()
{
    skeleton_->roots_.swap(roots_);
    // Rebuilt from the swapped roots before the events go out.
    skeleton_->update_joint_list();
    skeleton_->raise_element_events(structure_changed_, true);
}

} // namespace pelarn
