// The toolkit's picture decoders run in processes of their own. They trust the counts
// and offsets a file gives, and some read tables a damaged file never filled (a GIF's
// LZW stream, an IFF picture without its colour map): no check of a file's structure
// can see every such fault, and one of them would end the program. So every picture
// file the program reads through the toolkit is decoded by a decoder process, the
// small executable "pelarn-picture-decoder" built and kept beside the program (or, for
// the test and benchmark programs of a build, the build's). A decoder that crashes,
// aborts or runs past the time limit costs that one picture, which is refused with
// the reason; the next picture is served by a fresh decoder.
//
// The mechanism: decoders are started with posix_spawn (no fork of a process that runs
// threads and holds a large heap), keep only the socket they are given, and serve one
// request after another until the socket closes, so the toolkit starts once per
// decoder, not once per picture. A request carries the file's bytes (the caller read
// the file once and checked those very bytes), the toolkit's type for them and the
// memory the decoder may take (the program's memory budget, set as the decoder's
// address-space limit, so a size bomb fails in the decoder); the answer carries the
// pixels over the same socket, read straight into the picture's own buffers. Idle
// decoders wait in a pool, one per core at most, so several threads decode at once.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include <wx/image.h>

namespace pelarn {

struct picture_decoder_settings {
    // Seconds one picture may take; a picture that takes longer is refused and its
    // decoder ended.
    double time_limit = 60;
    // The decoder executable; empty for the program's own (beside the running
    // executable, else the one the build made).
    std::string program;
    // The toolkit decodes inside the calling process: for the fuzz harness, which
    // looks for the toolkit's faults under the address checker, and for the benchmark
    // that weighs the decoder process against it.
    bool in_process = false;
};

// The settings every later picture is decoded with; idle decoders of another program
// are ended.
void set_picture_decoder_settings(const picture_decoder_settings& settings);
picture_decoder_settings current_picture_decoder_settings();

// Decodes the bytes of a picture file as the toolkit's handler of `type` (a
// wxBitmapType) would, in a decoder process allowed `memory_limit` bytes. The
// picture's pixel count where its header names it (0 where not) lets the buffer
// for a large picture be made while the decoder works. True with `picture` set;
// else false with `fault` saying why, as a phrase: the decoder's own complaints
// ("IDAT: CRC error"), or what became of it ("the picture decoder ended with
// signal 11 (Segmentation fault) reading it").
bool decode_picture(const std::string& bytes, int type, std::uint64_t memory_limit, std::uint64_t expected_pixels,
                    wxImage& picture, std::string& fault);

// The decoding a decoder process does for a request: the toolkit's in the calling
// process, as picture_decoder_main runs it (tests give a faulty one).
using picture_decoding = bool (*)(const std::string& bytes, int type, wxImage& picture, std::string& fault);

// The decoder process's side: serves the requests that arrive on `socket` with
// `decoding` until the socket closes; the exit code.
int serve_picture_requests(int socket, picture_decoding decoding);

// How many decoder processes have been started: the work, for tests to count.
std::size_t picture_decoders_started();

} // namespace pelarn
