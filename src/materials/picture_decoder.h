// The toolkit's picture decoders run in processes of their own. They trust the counts
// and offsets a file gives, and some read tables a damaged file never filled (a GIF's
// LZW stream, an IFF picture without its colour map): no check of a file's structure
// can see every such fault, and one of them would end the program. So every picture
// file the program reads through the toolkit is decoded by a decoder process, made
// from the small executable "pelarn-picture-decoder" kept beside the program (the
// build's, for the test and benchmark programs of a build). A decoder that crashes,
// aborts or runs past the time limit costs that one picture, which is refused with
// the reason; the next picture is served by a fresh decoder.
//
// The mechanism (picture_decoder_protocol.h says what crosses, and
// picture_decoder_processes.h how the processes are made, taken and ended): the
// executable runs once, as a template that has started the toolkit's image code and
// forks a decoder on demand, so a decoder is ready in a fraction of a millisecond and
// a refused picture costs no program start. The template is started in the background when the program
// starts (start_picture_decoder_template), else with the first picture. A decoder
// serves one request after another; one that refused a picture, crashed or misbehaved
// in any way is ended and never asked again. Idle decoders wait in a pool, one per
// core at most, so several threads decode at once. A request carries the file's bytes
// (read once by the caller, who checked those very bytes), the toolkit's type for them
// and the memory the decoder may take (its address-space limit, so a size bomb fails
// in the decoder); the answer hands over the pixels in a memory file sealed against
// any change, which the program copies into the picture's own buffers. Every wait of
// the program, to send, to receive and to reap, ends by the picture's deadline, after
// which the decoder is killed.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include <wx/image.h>

#include "util/image_file_header.h"

namespace pelarn {

struct picture_decoder_settings {
    // Seconds one picture may take, the making of its decoder included; a picture
    // that takes longer is refused and its decoder ended (or the template that did not
    // make one in time, replaced for the next picture).
    double time_limit = 60;
    // The decoder executable; empty for the program's own (beside the running
    // executable; for a program of the build that has none beside it, the build's).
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

// Starts the decoder template of the current settings in the background, if it is not
// running: the program's start calls it, so that its first picture finds a decoder
// ready. It does not wait for the template.
void start_picture_decoder_template();

// Decodes the bytes of a picture file as the toolkit's handler of `type` (a
// wxBitmapType) would, in a decoder process allowed `memory_limit` bytes. A picture
// the decoder says is larger than `limit` is refused before the program takes any of
// its memory, and so is any answer whose pixels are not all there. True with `picture` set,
// with what the toolkit's reading keeps beside the pixels (the palette, the resolution);
// else false with `fault` saying why, as a phrase: the decoder's own complaints
// ("IDAT: CRC error"), or what became of it ("the picture decoder ended with
// signal 11 (Segmentation fault) reading it").
bool decode_picture(const std::string& bytes, int type, std::uint64_t memory_limit, const picture_size_limit& limit,
                    wxImage& picture, std::string& fault);

// The decoding a decoder process does for a request: the toolkit's in the calling
// process, as picture_decoder_main runs it (tests give a faulty one).
using picture_decoding = bool (*)(const std::string& bytes, int type, wxImage& picture, std::string& fault);

struct decoder_made;

// How a decoder just made names itself to the program, on the template's `socket`:
// the decoder executable's sends `made` at once; a stand-in template of the tests may
// answer late, or name another process. False where it could not. Called in the
// decoder, and, with `by_template`, in the template once it has made the decoder
// `made` names (the executable's says nothing there).
using decoder_announcing = bool (*)(int socket, const decoder_made& made, bool by_template);

// The decoder executable's side: the template, serving requests for decoders that
// arrive on `socket` until it closes, each decoder announcing itself with
// `announcing` (null for the executable's way) and decoding with `decoding`; the exit
// code.
int run_picture_decoder_template(int socket, picture_decoding decoding, decoder_announcing announcing = nullptr);

// How many decoder processes have been made: the work, for tests to count.
std::size_t picture_decoders_started();

} // namespace pelarn
