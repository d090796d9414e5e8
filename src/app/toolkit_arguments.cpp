/*
 * Builds a writable, null-terminated argv from owned strings, escaping those that need it.
 */
#include "app/toolkit_arguments.h"

#include "util/byte_text.h"

namespace pelarn {

toolkit_arguments::toolkit_arguments(int argc, char** argv)
{
    for (int i = 0; i < argc; ++i) {
        const std::string bytes = argv[i];
        texts_.push_back(byte_text::needs_form(bytes) ? byte_text::escape(bytes) : bytes);
    }
    // A second loop, because push_back can move the strings and leave earlier pointers dangling.
    for (std::string& text : texts_) pointers_.push_back(text.data());
    pointers_.push_back(nullptr);
    count_ = argc;
}

} // namespace pelarn
