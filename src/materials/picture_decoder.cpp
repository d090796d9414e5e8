#include "materials/picture_decoder.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <cstring>
#include <limits>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include "materials/image_handlers.h"
#include "materials/picture_decoder_processes.h"
#include "materials/picture_decoder_protocol.h"
#include "util/error.h"
#include "util/executable_path.h"
#include "util/system_memory.h"

namespace pelarn {

namespace {

const char* const decoder_file_name = "pelarn-picture-decoder";

std::mutex settings_lock;

picture_decoder_settings& settings()
{
    static picture_decoder_settings current;
    return current;
}

// Beside the running executable, where the program keeps it. A test or benchmark
// program of the build runs from a folder inside the build and finds none beside it:
// it uses the build's; a program anywhere else has only the one beside it.
std::string decoder_program(const picture_decoder_settings& given)
{
    if (!given.program.empty()) return given.program;
    static const std::string found = [] {
        const std::string executable = executable_path();
        const std::string beside = executable_folder() + decoder_file_name;
        if (::access(beside.c_str(), X_OK) == 0) return beside;
        const std::string build = PELARN_BUILD_DIR;
        if (executable.compare(0, build.size() + 1, build + "/") == 0) return build + "/" + decoder_file_name;
        return beside;
    }();
    return found;
}

// An idle decoder has nothing to say: a socket with something to read, or closed, is
// one whose decoder has ended or misbehaved.
bool still_waiting(const decoder_process& process)
{
    pollfd watched{process.socket, POLLIN | POLLRDHUP, 0};
    int n = 0;
    while ((n = ::poll(&watched, 1, 0)) < 0 && errno == EINTR) {}
    return n == 0;
}

// Idle decoders, and how many run in all: at most one per core, so that as many
// pictures as there are cores decode at once and no more processes than that wait.
// A copy of the process made by fork has the program's pool but not its decoders: it
// forgets them, closing only its own copies of their sockets.
class decoder_pool {
public:
    ~decoder_pool()
    {
        // A decoder whose socket closes ends by itself.
        if (owner_ == ::getpid())
            for (decoder_process& process : idle_) ::close(process.socket);
    }

    // A decoder for a picture of `time_limit` seconds, and the picture's deadline: its
    // time runs from when a decoder may run for it (the wait for a free one is the
    // other pictures', each bounded by its own).
    bool take(const std::string& program, double time_limit, decoder_process& process, picture_deadline& deadline,
              std::string& fault)
    {
        {
            std::unique_lock<std::mutex> hold(lock_);
            if (owner_ != ::getpid()) {
                for (decoder_process& inherited : idle_) {
                    ::close(inherited.socket);
                    if (inherited.handle >= 0) ::close(inherited.handle);
                }
                idle_.clear();
                running_ = 0;
                owner_ = ::getpid();
            }
            // Decoders reaped with their template's group (one that moved back into it)
            // are gone: forgotten now, never signalled.
            for (auto it = idle_.begin(); it != idle_.end();) {
                if (!process_reaped(*it)) {
                    ++it;
                    continue;
                }
                end_decoder(*it);
                it = idle_.erase(it);
                --running_;
            }
            freed_.wait(hold, [this] { return !idle_.empty() || running_ < most_running(); });
            for (auto it = idle_.begin(); it != idle_.end(); ++it) {
                if (it->program != program) continue;
                process = *it;
                idle_.erase(it);
                deadline = deadline_after(time_limit);
                if (still_waiting(process)) return true;
                // Ended while it waited (killed from outside): a fresh one takes its place.
                end_decoder(process);
                --running_;
                break;
            }
            if (running_ >= most_running() && !idle_.empty()) {
                // Only decoders of another program wait: one of them makes room.
                decoder_process old = idle_.back();
                idle_.pop_back();
                end_decoder(old);
            } else {
                ++running_;
            }
        }
        deadline = deadline_after(time_limit);
        if (make_decoder(program, deadline, process, fault)) return true;
        give_back(process, false);
        return false;
    }

    // A decoder that answered in full serves the next picture; any other is ended.
    void give_back(decoder_process& process, bool serves_on)
    {
        if (!serves_on) end_decoder(process);
        {
            const std::lock_guard<std::mutex> hold(lock_);
            if (serves_on)
                idle_.push_back(process);
            else
                --running_;
        }
        freed_.notify_one();
    }

    void end_idle()
    {
        std::vector<decoder_process> ended;
        {
            const std::lock_guard<std::mutex> hold(lock_);
            if (owner_ != ::getpid()) return;
            ended.swap(idle_);
            running_ -= static_cast<int>(ended.size());
        }
        for (decoder_process& process : ended) end_decoder(process);
        freed_.notify_all();
    }

private:
    // Asked once: the C library reads the count of processors from a file at each call,
    // twice a picture here.
    static int most_running()
    {
        static const int cores = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
        return cores;
    }

    std::mutex lock_;
    std::condition_variable freed_;
    std::vector<decoder_process> idle_;
    int running_ = 0;
    pid_t owner_ = ::getpid();
};

decoder_pool& pool()
{
    static decoder_pool decoders;
    return decoders;
}

// Sends the request: small files within the message, larger ones in a memory file
// the decoder maps.
bool send_request(decoder_process& process, const picture_request& request, const std::string& bytes,
                  deadline_clock::time_point deadline, std::string& fault)
{
    if (bytes.size() <= picture_bytes_inline)
        return send_message(process.socket, &request, sizeof request, bytes.data(), bytes.size(), -1, deadline);
    const int file = create_memory_file(0, false);
    bool written = file >= 0;
    for (std::size_t done = 0; written && done < bytes.size();) {
        const ssize_t n = ::write(file, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        written = n > 0;
        if (written) done += static_cast<std::size_t>(n);
    }
    if (!written) {
        if (file >= 0) ::close(file);
        fault = "its file does not fit in memory";
        return false;
    }
    const bool sent = send_message(process.socket, &request, sizeof request, nullptr, 0, file, deadline);
    ::close(file);
    return sent;
}

// Checks a decoded picture's answer and takes its pixels over; false with `fault`.
// `palette` is the palette of the answer, whose entries the pixels may come as.
bool take_pixels(const picture_answer& answer, int file, const unsigned char* inline_pixels, std::size_t inline_size,
                 const unsigned char* palette, const picture_size_limit& limit, wxImage& picture, std::string& fault)
{
    // Nothing is mapped before the size the decoder claims is known to be within the
    // picture limit, the memory budget and the toolkit's int sizes, and the memory
    // file to hold all of its pixels, no more, no fewer, sealed at that size.
    if (answer.width == 0 || answer.height == 0 || answer.width > INT_MAX || answer.height > INT_MAX) {
        fault = "the picture decoder made a picture of " + std::to_string(answer.width) + " x " +
                std::to_string(answer.height) + " pixels";
        return false;
    }
    image_header_size claimed;
    claimed.width = answer.width;
    claimed.height = answer.height;
    claimed.pixels = std::uint64_t(answer.width) * answer.height;
    try {
        require_picture_size(claimed, limit, 0, "");
    } catch (const std::runtime_error& e) {
        fault = message_of_error_text(e.what()).substr(2);
        return false;
    }
    const bool entries = answer.pixels_as_entries != 0;
    if (entries && answer.palette_colours == 0) {
        fault = refusal_of_answer("it sent palette entries with no palette");
        return false;
    }
    const std::size_t count = std::size_t(answer.width) * answer.height;
    const std::size_t colour = count * 3;
    if (file < 0) {
        // Pixels that crossed in the message: exactly the picture's, copied once.
        const std::size_t block = entries ? count : colour;
        const std::size_t bytes = inline_pixel_bytes(answer.width, answer.height, answer.alpha, entries);
        if (bytes == 0 || bytes != inline_size) {
            fault = refusal_of_answer("it sent " + count_text(inline_size) + " bytes of pixels for a picture of " +
                                      std::to_string(answer.width) + " x " + std::to_string(answer.height) +
                                      " pixels, which takes " + count_text(bytes ? bytes : block + count));
            return false;
        }
        picture = wxImage(static_cast<int>(answer.width), static_cast<int>(answer.height), false);
        if (!picture.IsOk()) {
            fault = "its pixels do not fit in memory";
            return false;
        }
        // Where the pixels are palette entries, making their colours is the palette's
        // whole check.
        if (!entries) {
            std::memcpy(picture.GetData(), inline_pixels, colour);
        } else if (!colours_of_entries(inline_pixels, count, palette, answer.palette_colours, picture.GetData())) {
            picture = wxImage();
            fault = palette_lacking_fault();
            return false;
        }
        if (answer.alpha) {
            picture.SetAlpha();
            std::memcpy(picture.GetAlpha(), inline_pixels + block, count);
        }
        if (answer.mask) picture.SetMaskColour(answer.mask_colour[0], answer.mask_colour[1], answer.mask_colour[2]);
        return true;
    }
    // A file the decoder could still change (through a writable mapping or its
    // descriptor, kept after answering) is no answer: it is refused before its size
    // is looked at or a byte of it read.
    picture_pixel_layout layout;
    struct stat status {};
    if (!memory_file_sealed(file)) {
        fault = refusal_of_answer("the pixel file is not sealed against writing");
        return false;
    }
    if (!pixel_layout_of(answer.width, answer.height, answer.alpha, layout, entries) || ::fstat(file, &status) != 0 ||
        std::uint64_t(status.st_size) != layout.file_size) {
        fault = refusal_of_answer("the pixel file holds " + count_text(std::uint64_t(status.st_size)) +
                                  " bytes, where the pixels of a picture of " + std::to_string(answer.width) + " x " +
                                  std::to_string(answer.height) + " take " + count_text(layout.file_size));
        return false;
    }
    // The pixels become the picture's own in one copy: the toolkit frees a picture's
    // buffers with free(), so they are blocks of the heap, whatever heap that is.
    using owned = std::unique_ptr<unsigned char, void (*)(void*)>;
    bool within = true;
    owned rgb(static_cast<unsigned char*>(entries ? colours_of_entry_file(file, count, palette, answer.palette_colours, within)
                                                  : read_file_block(file, 0, layout.colour_block)),
              std::free);
    if (!within) {
        fault = palette_lacking_fault();
        return false;
    }
    owned alpha(answer.alpha ? static_cast<unsigned char*>(read_file_block(file, layout.colour_block, layout.alpha_block))
                             : nullptr,
                std::free);
    if (!rgb || (answer.alpha && !alpha)) {
        fault = "its pixels do not fit in memory";
        return false;
    }
    picture = wxImage(static_cast<int>(answer.width), static_cast<int>(answer.height), rgb.release(), false);
    if (alpha) picture.SetAlpha(alpha.release(), false);
    if (answer.mask) picture.SetMaskColour(answer.mask_colour[0], answer.mask_colour[1], answer.mask_colour[2]);
    return true;
}

// What is wrong with the frame of a decoder's answer (`size` bytes, `head` first,
// with a pixel file or none) to request `sequence`, as its refusal says it; empty
// where nothing is. A refusal carries its text; a decoded picture its pixels' memory
// file, or its pixels in the message (checked against its size later) and no text,
// and then what its reading kept beside them.
std::string wrong_in_frame(receipt got, const message_details& details, const picture_answer& head, std::size_t size,
                           bool with_file, std::uint64_t sequence)
{
    if (got != receipt::message) {
        if (details.descriptors > 1) return refusal_of_answer("it sent " + count_text(details.descriptors) + " descriptors");
        if (details.sent_size > 0)
            return refusal_of_answer("its answer of " + count_text(details.sent_size) +
                                     " bytes is longer than any answer");
        return refusal_of_answer("its answer could not be read whole");
    }
    if (size < sizeof head || head.mark != picture_answer_mark)
        return refusal_of_answer("its answer of " + count_text(size) + " bytes is not marked as one");
    if (head.sequence != sequence) return "the picture decoder answered out of turn";
    if (head.message_size != size)
        return refusal_of_answer("its answer says " + count_text(head.message_size) + " bytes and " + count_text(size) +
                                 " came");
    const std::size_t body = size - sizeof head;
    const std::size_t keeping = std::size_t(head.palette_colours) * 3 + head.options_size;
    if (!head.decoded) {
        if (with_file) return refusal_of_answer("it sent a pixel file with a refusal");
        if (keeping > 0) return refusal_of_answer("it sent a palette or options with a refusal");
        if (head.fault_size != body)
            return refusal_of_answer("its refusal says " + count_text(head.fault_size) + " bytes of text and " +
                                     count_text(body) + " came");
        return std::string();
    }
    if (head.fault_size != 0) return refusal_of_answer("it sent a refusal's text with a picture");
    const std::string oversized = keepings_size_fault(head.palette_colours, head.options_size);
    if (!oversized.empty()) return oversized;
    if (body < keeping)
        return refusal_of_answer("its palette and options take " + count_text(keeping) + " bytes and " +
                                 count_text(body) + " came");
    if (with_file && body != keeping)
        return refusal_of_answer("it sent a pixel file and " + count_text(body - keeping) + " bytes of pixels");
    if (!with_file && body == keeping) return refusal_of_answer("it sent no pixels");
    return std::string();
}

// One request to a decoder that is running; false with `fault` when the picture is
// refused, and `serves_on` false when the decoder is no use any more (it is then
// ended here, killed if it must be, and reaped). `unasked` true where what came may
// have been said before the request: a decoder that answered before may have spoken
// again after its answer, and the picture is not to blame.
bool ask_decoder(decoder_process& process, const std::string& bytes, int type, std::uint64_t memory_limit,
                 const picture_size_limit& limit, const picture_deadline& by, wxImage& picture, std::string& fault,
                 bool& serves_on, bool& unasked)
{
    serves_on = false;
    unasked = false;
    const deadline_clock::time_point deadline = by.at;
    const std::string& late = by.late;
    picture_request request;
    request.type = type;
    request.sequence = ++process.sequence;
    request.memory_limit = memory_limit;
    request.size = bytes.size();
    // A decoder that ended says why by how it ended, once it has; one that closed its
    // socket but lives on past the deadline is killed.
    const auto lost = [&](receipt why) {
        ::close(process.socket);
        process.socket = -1;
        int status = 0;
        if (why == receipt::late || !wait_for_end(process, deadline, status)) {
            fault = late;
            end_process(process);
        } else {
            fault = "the picture decoder " + ending_of(status) + " reading it";
        }
        return false;
    };
    if (!send_request(process, request, bytes, deadline, fault)) {
        if (!fault.empty()) return false;
        return lost(deadline_clock::now() >= deadline ? receipt::late : receipt::ended);
    }
    // The answer to a small picture comes within tens of microseconds. Its buffer is
    // the thread's own, kept: it holds a small picture's pixels.
    struct answer_message {
        picture_answer head;
        char body[std::max(most_fault_bytes, picture_pixels_inline + most_keeping_bytes)];
    };
    thread_local const std::unique_ptr<answer_message> kept = std::make_unique<answer_message>();
    answer_message& message = *kept;
    std::size_t size = 0;
    int file = -1;
    message_details details;
    const receipt got = receive_message(process.socket, &message, sizeof message, size, file, deadline,
                                        std::chrono::microseconds(150), &details);
    if (got == receipt::late || got == receipt::ended) return lost(got);
    const picture_answer& answer = message.head;
    fault = wrong_in_frame(got, details, message.head, size, file >= 0, request.sequence);
    // Not an answer, or one to an earlier request.
    unasked = !fault.empty() && got == receipt::message && request.sequence > 1 &&
              (size < sizeof answer || answer.mark != picture_answer_mark || answer.sequence < request.sequence);
    if (!fault.empty()) {
        if (file >= 0) ::close(file);
        end_decoder(process);
        return false;
    }
    // A decoder that refused a picture has just walked a damaged file: the toolkit's
    // decoders leak on some (the GIF decoder keeps about 2 KB of each) or leave their
    // tables half filled, so it is ended and a fresh one, forked from the template,
    // reads the next picture.
    if (!answer.decoded) {
        fault.assign(message.body, answer.fault_size);
        end_decoder(process);
        return false;
    }
    const std::size_t pixel_bytes = size - sizeof answer - (std::size_t(answer.palette_colours) * 3 + answer.options_size);
    const char* const keepings = message.body + pixel_bytes;
    bool taken = take_pixels(answer, file, reinterpret_cast<const unsigned char*>(message.body), pixel_bytes,
                             reinterpret_cast<const unsigned char*>(keepings), limit, picture, fault);
    if (file >= 0) ::close(file);
    if (taken && !keep_beside_pixels(keepings, answer.palette_colours, answer.options_size, picture, fault,
                                     answer.pixels_as_entries != 0)) {
        picture = wxImage();
        taken = false;
    }
    if (!taken) {
        end_decoder(process);
        return false;
    }
    fault.clear();
    serves_on = true;
    return true;
}

} // namespace

void set_picture_decoder_settings(const picture_decoder_settings& given)
{
    {
        const std::lock_guard<std::mutex> hold(settings_lock);
        settings() = given;
    }
    // The template runs on while the program stays the same: the next picture finds
    // it ready.
    pool().end_idle();
}

picture_decoder_settings current_picture_decoder_settings()
{
    const std::lock_guard<std::mutex> hold(settings_lock);
    return settings();
}

void start_picture_decoder_template()
{
    const picture_decoder_settings given = current_picture_decoder_settings();
    if (given.in_process) return;
    // A template that cannot start says so with the first picture.
    std::string fault;
    start_decoder_template(decoder_program(given), fault);
}

bool decode_picture(const std::string& bytes, int type, std::uint64_t memory_limit, const picture_size_limit& limit,
                    wxImage& picture, std::string& fault)
{
    const picture_decoder_settings given = current_picture_decoder_settings();
    if (given.in_process) {
        wxImage decoded;
        if (!decode_picture_in_process(bytes, type, decoded, fault)) return false;
        // What crosses from a decoder, no more.
        picture = picture_with_honoured_keepings(decoded);
        if (picture.IsOk()) return true;
        fault = "its pixels do not fit in memory";
        return false;
    }
    const std::string program = decoder_program(given);
    decoder_process process;
    picture_deadline deadline;
    // A decoder that spoke out of turn has been ended: the picture goes to another,
    // once, and whatever that one says is its answer.
    for (bool retried = false;; retried = true) {
        if (!pool().take(program, given.time_limit, process, deadline, fault)) return false;
        bool serves_on = false;
        bool unasked = false;
        const bool decoded =
            ask_decoder(process, bytes, type, memory_limit, limit, deadline, picture, fault, serves_on, unasked);
        pool().give_back(process, serves_on);
        if (!unasked || retried) return decoded;
        fault.clear();
    }
}

} // namespace pelarn
