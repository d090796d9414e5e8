// Tells quickly whether two faces of a list may stand on the same set of vertices,
// so that the removal of repeated faces (and an import) can leave out the sort that
// finds them exactly when there are none, the usual case after a weld or a read.
//
// It hashes each face's sorted corners into 64 bits, spreads the hashes over
// buckets by their top bits in one pass and looks for a repeat within each bucket
// in a small hash table (far cheaper than sorting the faces). It errs on the safe
// side only: two faces whose hashes meet count as repeated, and the caller's exact
// removal then decides.
#pragma once
#include <cstdint>
#include <vector>

#include "models/mesh_records.h"

namespace pelarn {

bool has_duplicate_faces(const std::vector<face>& faces);

// The two halves, for a caller that makes its faces itself: the hash of a face's
// corner set, and whether a list of `count` such hashes holds one twice (the list is
// reordered).
std::uint64_t duplicate_face_hash(const face& f);
bool has_repeated_hash(std::uint64_t* hashes, std::size_t count);

} // namespace pelarn
