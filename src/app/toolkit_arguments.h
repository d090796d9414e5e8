// The command line as the toolkit gets it. The program reads its own arguments as
// the bytes they are; the toolkit converts each one to Unicode by the locale and,
// in a UTF-8 locale, drops one whose bytes are not UTF-8 (a document in a Latin-1
// "caf\xe9" folder, or argument 0 of a program installed there) with a warning on
// standard error, and the arguments after it move down a place. Its copy holds
// every argument in its place, one whose bytes are not UTF-8 in the form the program
// writes such a text in its files (util/byte_text.h), which is UTF-8. The toolkit
// looks in them only for its own options (the display's, for one); the program
// itself never reads this copy.
#pragma once
#include <string>
#include <vector>

namespace pelarn {

class toolkit_arguments {
public:
    toolkit_arguments(int argc, char** argv);
    toolkit_arguments(const toolkit_arguments&) = delete;
    toolkit_arguments& operator=(const toolkit_arguments&) = delete;

    // For the toolkit's entry, which may take out the options it handles: both stay
    // valid as long as this object.
    int& argc() { return count_; }
    char** argv() { return pointers_.data(); }

private:
    std::vector<std::string> texts_;
    // Null-terminated, as a program's argv is.
    std::vector<char*> pointers_;
    int count_ = 0;
};

} // namespace pelarn
