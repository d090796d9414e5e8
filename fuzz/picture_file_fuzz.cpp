// Reads arbitrary bytes as a picture file along the whole path a texture's picture
// takes (read_picture_file): the checks of the file's header and structure, then the
// toolkit's decoder of whatever format the bytes are taken for. Every input must
// either decode to a picture within the limit or be refused with std::runtime_error,
// and never crash, abort, nor touch memory it does not own. Each format has a seed
// corpus of its own, run one at a time:
//   picture_file_fuzz -max_total_time=300 fuzz/corpus/picture_file/ani
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <string>

#include <wx/debug.h>
#include <wx/init.h>

#include "materials/image_handlers.h"

namespace {

// Pictures beyond a few thousand pixels are refused by size alone (the unit tests
// cover the limit); larger ones only cost time the search spends better elsewhere.
const pelarn::picture_size_limit fuzzed_picture_limit{256, 1 << 16, 16};

const std::string& scratch_path()
{
    static const std::string path = "/tmp/picture_file_fuzz_" + std::to_string(getpid());
    return path;
}

// The toolkit's debug checks only report; the program logs them and goes on, and so
// does the search.
void ignore_toolkit_assert(const wxString&, int, const wxString&, const wxString&, const wxString&) {}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    static wxInitializer toolkit;
    wxSetAssertHandler(&ignore_toolkit_assert);
    pelarn::ensure_image_handlers();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace pelarn;
    std::ofstream(scratch_path(), std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    try {
        const wxImage picture = read_picture_file(scratch_path(), fuzzed_picture_limit, "failed");
        if (!picture.IsOk() || picture.GetWidth() <= 0 || picture.GetHeight() <= 0 ||
            picture.GetWidth() > 256 || picture.GetHeight() > 256)
            std::abort();
    } catch (const std::runtime_error&) {
        // Refusing a file is the expected outcome for most inputs.
    }
    return 0;
}
