// Reads arbitrary bytes as a picture file along the whole path a texture's picture
// takes (read_picture_file): the checks of the file's header, then the toolkit's
// decoder of whatever format the bytes are taken for. Every input must either decode
// to a picture within the limit or be refused with std::runtime_error.
//
// Two rows, chosen by PELARN_PICTURE_FUZZ_DECODER in the environment:
//   (unset)    the toolkit decodes in this process, as the address checker sees it:
//              any fault of the program's checks or of the toolkit's decoders is found;
//   "process"  the decoders run in decoder processes, as in the program: a decoder
//              that crashes, aborts or hangs must cost only that input, so after
//              every refused input a sound picture must still read.
// Each format has a seed corpus of its own, run one at a time:
//   picture_file_fuzz -max_total_time=300 fuzz/corpus/picture_file/ani
//   PELARN_PICTURE_FUZZ_DECODER=process picture_file_fuzz -max_total_time=300 fuzz/corpus/picture_file/ani
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <stdexcept>
#include <string>

#include <wx/debug.h>
#include <wx/init.h>

#include "materials/image_handlers.h"
#include "materials/picture_decoder.h"

namespace {

// Pictures beyond a few thousand pixels are refused by size alone (the unit tests
// cover the limit); larger ones only cost time the search spends better elsewhere.
const pelarn::picture_size_limit fuzzed_picture_limit{256, 1 << 16, 16};

std::string scratch_path(const char* what)
{
    return "/tmp/picture_file_fuzz_" + std::to_string(getpid()) + "_" + what;
}

bool through_decoder_process = false;

// The toolkit's debug checks only report; the program logs them and goes on, and so
// does the search.
void ignore_toolkit_assert(const wxString&, int, const wxString&, const wxString&, const wxString&) {}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    static wxInitializer toolkit;
    wxSetAssertHandler(&ignore_toolkit_assert);
    pelarn::ensure_image_handlers();
    const char* row = std::getenv("PELARN_PICTURE_FUZZ_DECODER");
    through_decoder_process = row && std::strcmp(row, "process") == 0;
    pelarn::picture_decoder_settings settings;
    settings.in_process = !through_decoder_process;
    settings.time_limit = 10;
    pelarn::set_picture_decoder_settings(settings);
    // A sound picture of 1 x 1 pixels (a GIF), read after every refused input.
    std::ofstream(scratch_path("sound.gif"), std::ios::binary)
        << std::string("GIF89a\1\0\1\0\x80\0\0\xff\xff\xff\0\0\0,\0\0\0\0\1\0\1\0\0\2\2D\1\0;", 35);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace pelarn;
    const std::string input = scratch_path("input");
    std::ofstream(input, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    try {
        const wxImage picture = read_picture_file(input, fuzzed_picture_limit, "failed");
        if (!picture.IsOk() || picture.GetWidth() <= 0 || picture.GetHeight() <= 0 ||
            picture.GetWidth() > 256 || picture.GetHeight() > 256)
            std::abort();
    } catch (const std::runtime_error&) {
        // Refusing a file is the expected outcome for most inputs; the next one reads.
        if (through_decoder_process &&
            read_picture_file(scratch_path("sound.gif"), fuzzed_picture_limit, "failed").GetSize() != wxSize(1, 1))
            std::abort();
    }
    return 0;
}
