// Whether the user edits whole models or their elements, as the models read it at
// every draw and the selection operations read it at every call. The mode belongs to
// the model editor manager, which lives with the windows; it installs itself as the
// source here, so headless code reads the mode without depending on a window folder.
#pragma once
#include <boost/function.hpp>

namespace pelarn {

class model_edit_mode {
public:
    static constexpr int models = 0;
    static constexpr int elements = 1;

    // The mode of the installed source; `models` when none is installed (headless
    // runs and tests that install none).
    static int current();

    // Installs the function that reports the mode; an empty function uninstalls it.
    static void set_source(boost::function<int()> source);
};

} // namespace pelarn
