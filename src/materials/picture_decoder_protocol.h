// What the program and its picture decoder processes say to each other, and the one
// way every message crosses. The sockets are of sequenced packets: a message arrives
// whole or not at all, so an answer with a byte more or fewer than it claims is seen
// at once. Every wait for a message, either way, ends at a deadline; a signal that
// interrupts a wait is no ending, the wait goes on. A message may carry one
// descriptor: the memory file that holds a request's large file or an answer's pixels,
// so pixels cross once, as pages both processes map, never through the socket.
//
// A conversation: the program asks the decoder template (one process, started once)
// for a decoder, handing it one end of a new socket; the template makes a decoder by
// forking itself, and the decoder, before anything else, answers on the template's
// socket with its own process id. The decoder is the program's child, not the
// template's, so the program ends and reaps it as any child. The system names the
// sender of every message on the template's socket (its credentials), so the program
// knows which process answered whatever the answer says, and takes for a decoder only
// the sender of the naming that answers its request, where that is the process named
// and a decoder the template made (picture_decoder_processes.h): no other process is
// ever signalled. The program then sends requests on the decoder's socket, each with
// its sequence number, and the decoder answers each with the same number.
#pragma once
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

class wxImage;

namespace pelarn {

using deadline_clock = std::chrono::steady_clock;

constexpr std::uint32_t decoder_wanted_mark = 0x70696374;  // "pict"
constexpr std::uint32_t picture_request_mark = 0x70696332; // "pic2"
constexpr std::uint32_t picture_answer_mark = 0x70696333;  // "pic3"

// Program to template: a decoder is wanted; the message carries its socket.
struct decoder_wanted {
    std::uint32_t mark = decoder_wanted_mark;
    std::uint32_t unused = 0;
    std::uint64_t sequence = 0;
};

// Decoder to program, on the template's socket: the decoder made for request
// `sequence`, its own process id; from the template, 0 where none could be made.
struct decoder_made {
    std::uint64_t sequence = 0;
    std::int64_t pid = 0;
};

// Program to decoder: a picture file's bytes to decode as the toolkit's `type`, within
// `memory_limit` bytes. Its `size` bytes follow the request in the message, or, above
// picture_bytes_inline, fill the memory file the message carries.
struct picture_request {
    std::uint32_t mark = picture_request_mark;
    std::int32_t type = 0;
    std::uint64_t sequence = 0;
    std::uint64_t memory_limit = 0;
    std::uint64_t size = 0;
};

constexpr std::size_t picture_bytes_inline = 64 << 10;

// Decoder to program: the answer to request `sequence`, `message_size` bytes in all
// with the fault text that follows it. A decoded picture's pixels are in the memory
// file the message carries, laid out as picture_pixel_layout says; or, where they are
// at most picture_pixels_inline bytes (colour, then alpha), they follow the answer in
// the message and no file comes: a small picture's fresh shared pages, faulted in by
// both processes, cost several times the copy of its few kilobytes.
struct picture_answer {
    std::uint32_t mark = picture_answer_mark;
    std::uint32_t decoded = 0;
    std::uint64_t sequence = 0;
    std::uint64_t message_size = 0;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint32_t fault_size = 0;
    std::uint8_t alpha = 0;
    std::uint8_t mask = 0;
    std::uint8_t mask_colour[3] = {0, 0, 0};
    // Where 1, the colour block holds each pixel's entry in the palette that follows,
    // one byte a pixel, in place of its three bytes of colour: the decoder's check
    // that the palette holds every pixel's colour gives them, and the program takes
    // the colours of entries within the palette, no check more.
    std::uint8_t pixels_as_entries = 0;
    // What the reading kept beside the pixels (picture_keepings), after the text or
    // the pixels in the message.
    std::uint16_t palette_colours = 0;
    std::uint32_t options_size = 0;
};

constexpr std::size_t most_fault_bytes = 1 << 12;
constexpr std::size_t picture_pixels_inline = 64 << 10;

// What a reading by the toolkit keeps beside a picture's pixels for its writers to
// use again: the palette (a PNG written from a palette picture is a palette PNG, its
// transparent entries taken from the alpha), and the options its readers set (the
// resolution, a GIF's comment, a cursor's hot spot, a TIFF's samples). They cross
// as the palette's colours, three bytes each, then each option as its name and its
// value, each ended by a zero byte. Options beyond most_option_bytes in all stay
// behind, but for a GIF's comment, which is cut to the room left.
//
// The writers trust what they are given, and what a reading keeps describes the file
// read, not the pixels the program holds: so only what the writers honour with those
// pixels is kept, and the one rule below says what that is, for the decoder that sends
// it, the program that takes a decoder's answer, the toolkit's decoding in the
// program's own process, and every save.
// - A palette of at most most_palette_colours, the colours a writer indexes: the GIF
//   writer copies a palette into a table of 256 on its stack, whatever its size. A
//   longer palette (a TGA's colour map) is cut to its first 256 colours. A palette
//   that lacks a colour of the pixels is none: the GIF writer would write a pixel of
//   that colour as an index past the palette. Pixels of the mask colour do not
//   count: the writers give the mask colour an entry of its own, where there is room
//   for one (a GIF's palette is made from the colours the pixels use where the one
//   kept has none, gif_writer_picture.h).
// - TIFF samples per pixel, bits per sample and photometric only where they describe
//   the pixels held, 8 bits of red, green and blue, with alpha where the picture has
//   it: the TIFF writer reads each row as they describe it (a CMYK file's four samples,
//   a grey file's 16 bits), past the pixels' end. A TIFF compression only where it is
//   lossless and written for such pixels (not JPEG, not a fax coding).
// - A resolution unit only of the toolkit's values: the writers' check fails on others.
constexpr std::size_t most_palette_colours = 256;
constexpr std::size_t most_option_bytes = 16 << 10;
constexpr std::size_t most_keeping_bytes = most_palette_colours * 3 + most_option_bytes;

struct picture_keepings {
    std::uint16_t palette_colours = 0;
    std::string bytes;
    // True where each pixel's palette entry was asked for and taken.
    bool pixels_as_entries = false;
};

// Takes the next `count` of the pixels' palette entries, in the pixels' order; false
// where it takes no more.
using palette_entry_sink = std::function<bool(const unsigned char* entries, std::size_t count)>;

// What `picture` keeps beside its pixels that its writers honour, in the form that
// crosses. Where `entries` is given and the palette kept holds every pixel's colour,
// it takes each pixel's entry, a piece at a time, from the one walk over the pixels the
// palette's check takes (and may have taken some before a pixel showed otherwise).
picture_keepings keepings_of(const wxImage& picture, const palette_entry_sink& entries = palette_entry_sink());

// The refusal of a palette of `palette_colours` colours or options of `options_size`
// bytes, more than cross; empty where they are not.
std::string keepings_size_fault(std::size_t palette_colours, std::size_t options_size);

// The refusal of a palette that lacks a colour of the pixels.
std::string palette_lacking_fault();

// The colours of `pixels` palette entries into `rgb`, three bytes a pixel; false where
// an entry lies past the palette's `palette_colours` colours (three bytes each).
bool colours_of_entries(const unsigned char* entries, std::size_t pixels, const unsigned char* palette,
                        std::size_t palette_colours, unsigned char* rgb);

// A block of the heap, freed with std::free, of the colours of the `pixels` palette
// entries that begin file `file`; null where memory is short, the file ends before,
// or, with `within` false, an entry lies past the palette.
unsigned char* colours_of_entry_file(int file, std::size_t pixels, const unsigned char* palette,
                                     std::size_t palette_colours, bool& within);

// Gives `picture` the palette and options of `bytes` (`palette_colours` colours, then
// `options_size` bytes of options); false, with `picture` unchanged and `fault` saying
// what was wrong (as refusal_of_answer words it), where they are not in that form, name
// an option no reader sets, or are not what the writers honour with the picture's pixels.
// Where `pixels_of_palette`, the pixels were made from the palette's entries and are
// not walked again.
bool keep_beside_pixels(const char* bytes, std::size_t palette_colours, std::size_t options_size, wxImage& picture,
                        std::string& fault, bool pixels_of_palette = false);

// `picture` with only what keepings_of keeps beside its pixels: `picture` itself where
// that is all it holds, else a picture of a copy of its pixels (and alpha and mask)
// with that. What the toolkit's decoding in the program's own process gives, as a
// decoder's answer gives it, and what every save gives the writers.
wxImage picture_with_honoured_keepings(const wxImage& picture);

// What every save gives the writers for `picture`: what picture_with_honoured_keepings
// gives, but as a view of the caller's pixels (and alpha), never a copy of them, which
// the writers only read. The view is a picture of its own, so the options a save sets
// on it copy nothing; it must not outlive `picture`. Not Ok where `picture` is not.
wxImage picture_view_for_writers(const wxImage& picture);

// The refusal of a decoder's answer, as one line: "the picture decoder answered
// wrongly: " and what was wrong with it (`what`, such as "the palette holds 5,000
// colours").
std::string refusal_of_answer(const std::string& what);

// A count as the refusals write it, its thousands grouped: "5,000".
std::string count_text(std::uint64_t count);

// The bytes of a picture's pixels, colour (or palette entries) and alpha, where they
// cross in the message; 0 where they are too many to.
std::size_t inline_pixel_bytes(std::uint64_t width, std::uint64_t height, bool alpha, bool entries = false);

// Where a picture's pixels lie in its memory file: the colour block (or the palette
// entries) at 0, the alpha block (if any) right after it. The decoder seals the file before it answers
// (seal_memory_file) and the program takes no file that is not sealed: nothing the
// decoder does afterwards changes what the program checked and reads. False where
// the size is beyond what a file can hold.
struct picture_pixel_layout {
    std::uint64_t colour_block = 0;
    std::uint64_t alpha_block = 0;
    std::uint64_t file_size = 0;
};
bool pixel_layout_of(std::uint64_t width, std::uint64_t height, bool alpha, picture_pixel_layout& layout,
                     bool entries = false);

// In a decoder, the request it is decoding: for a stand-in decoder of the tests that
// answers it wrongly on purpose.
const picture_request& picture_request_being_served();

// Sends `head` and `body` as one message, with `descriptor` attached where it is not
// -1. False when the deadline passed or the other side is gone.
bool send_message(int socket, const void* head, std::size_t head_size, const void* body, std::size_t body_size,
                  int descriptor, deadline_clock::time_point deadline);

enum class receipt { message, ended, late, malformed };

// What else a received message was, for a receiver that says why it refuses one.
struct message_details {
    // The descriptors it carried, however many.
    std::size_t descriptors = 0;
    // Its size, where that is more than the receiver's buffer holds.
    std::size_t sent_size = 0;
    // The process that sent it, as the system knows it, where the socket asks for the
    // senders' credentials (SO_PASSCRED); else 0.
    std::int64_t sender = 0;
};

// Receives one message of at most `capacity` bytes into `buffer`, its size into
// `size` and the descriptor it carries into `descriptor` (-1 for none). A message
// that is longer, or carries more than one descriptor, is malformed (and what it
// carried is closed); `details`, where given, says what it was. A reader that finds
// nothing looks again for `spin`, yielding the processor, before it sleeps: waking a
// sleeping process costs tens of microseconds here, more than decoding a small
// picture.
receipt receive_message(int socket, void* buffer, std::size_t capacity, std::size_t& size, int& descriptor,
                        deadline_clock::time_point deadline, std::chrono::microseconds spin,
                        message_details* details = nullptr);

// Waits until `socket` has a message or is closed, or the deadline passes; false
// when the deadline passed.
bool wait_readable(int socket, deadline_clock::time_point deadline);

} // namespace pelarn
