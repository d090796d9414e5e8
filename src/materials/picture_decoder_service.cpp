// The decoder processes' side of picture_decoder: the template that makes decoders,
// and a decoder serving requests.
#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <wx/mstream.h>

#include "materials/picture_decoder.h"
#include "materials/picture_decoder_protocol.h"
#include "util/system_memory.h"

namespace pelarn {

namespace {

// The decoder's address-space limit: what it held when it began to serve, and what
// each request may add (the request's own bytes, and the memory the program's budget
// allows its picture), set only when it changes. Only the soft limit moves, within
// the hard limit the decoder inherited (a program run under `ulimit -v` or prlimit
// cannot raise it). The address checker of sanitizer builds reserves terabytes of
// address space, which no such limit leaves room for.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define PELARN_DECODER_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define PELARN_DECODER_SANITIZED 1
#endif
#endif
class address_space_limit {
public:
    address_space_limit()
    {
        char text[64] = {};
        const int statm = ::open("/proc/self/statm", O_RDONLY | O_CLOEXEC);
        if (statm >= 0) {
            if (::read(statm, text, sizeof text - 1) < 0) text[0] = '\0';
            ::close(statm);
        }
        held_ = std::strtoull(text, nullptr, 10) * static_cast<std::uint64_t>(system_page_bytes());
        rlimit inherited{RLIM_INFINITY, RLIM_INFINITY};
        ::getrlimit(RLIMIT_AS, &inherited);
        hard_ = inherited.rlim_max;
        current_ = inherited.rlim_cur;
    }

    void allow(std::uint64_t bytes)
    {
#ifndef PELARN_DECODER_SANITIZED
        rlim_t wanted = bytes >= RLIM_INFINITY - held_ ? RLIM_INFINITY : held_ + bytes;
        if (hard_ != RLIM_INFINITY) wanted = std::min(wanted, hard_);
        if (wanted == current_) return;
        const rlimit limit{wanted, hard_};
        if (::setrlimit(RLIMIT_AS, &limit) == 0) current_ = wanted;
#else
        (void)bytes;
#endif
    }

private:
    std::uint64_t held_ = 0;
    rlim_t hard_ = RLIM_INFINITY;
    rlim_t current_ = RLIM_INFINITY;
};

picture_request request_being_served;

// A decoder whose program ends, however it ends, ends too, even in the middle of a
// picture: the system signals the decoder (SIGIO) when anything happens on its socket,
// a request arriving or the program's side closing, and the decoder ends at the
// latter. The calls the signal interrupts go on. (A parent-death signal would not
// do: it follows the thread that started the template, which may end long before the
// program; a thread of its own would cost each decoder more than its start.)
void end_when_the_program_has(int)
{
    const int saved = errno;
    pollfd watched{0, POLLRDHUP, 0};
    if (::poll(&watched, 1, 0) > 0 && (watched.revents & (POLLRDHUP | POLLHUP | POLLERR | POLLNVAL))) ::_exit(0);
    errno = saved;
}

void watch_for_the_programs_end(int socket)
{
    struct sigaction watching {};
    watching.sa_handler = &end_when_the_program_has;
    watching.sa_flags = SA_RESTART;
    ::sigaction(SIGIO, &watching, nullptr);
    ::fcntl(socket, F_SETOWN, ::getpid());
    ::fcntl(socket, F_SETFL, ::fcntl(socket, F_GETFL) | O_ASYNC);
    // Ended before the watch began.
    end_when_the_program_has(SIGIO);
}

// The request's file bytes, from the message or from the memory file it carries.
bool request_bytes(const char* message, std::size_t size, int file, std::string& bytes)
{
    const picture_request& request = request_being_served;
    if (file < 0) {
        if (size - sizeof request != request.size) return false;
        bytes.assign(message + sizeof request, request.size);
        return true;
    }
    struct stat status {};
    if (size != sizeof request || ::fstat(file, &status) != 0 || std::uint64_t(status.st_size) != request.size ||
        request.size == 0)
        return false;
    void* mapped = map_file(file, request.size, false);
    if (!mapped) return false;
    bytes.assign(static_cast<const char*>(mapped), request.size);
    unmap_pages(mapped, request.size);
    return true;
}

// Writes `bytes` bytes at `offset` of `file`; false where memory is short.
bool write_at(int file, const unsigned char* data, std::size_t bytes, std::size_t offset)
{
    while (bytes > 0) {
        const ssize_t n = ::pwrite(file, data, bytes, static_cast<off_t>(offset));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        bytes -= static_cast<std::size_t>(n);
        offset += static_cast<std::size_t>(n);
    }
    return true;
}

// The picture's pixels in a memory file of their own, laid out as the program reads
// them, and sealed; -1 where memory is short. They are written into the file, not
// through a mapping of it: the system fills the file's pages without a page fault for
// each, which a copy through a mapping takes, and a file that nothing maps for
// writing can be sealed against writing.
// `entries_file`, where it is not -1, is the file with the pixels' palette entries
// written already.
int pixels_file(const wxImage& picture, const picture_pixel_layout& layout, int entries_file)
{
    const int file = entries_file >= 0 ? entries_file : create_memory_file(layout.file_size, true);
    if (file < 0) return -1;
    const std::size_t pixels = std::size_t(picture.GetWidth()) * picture.GetHeight();
    const bool written = (entries_file >= 0 || write_at(file, picture.GetData(), pixels * 3, 0)) &&
                         (!layout.alpha_block || write_at(file, picture.GetAlpha(), pixels, layout.colour_block));
    if (!written || !seal_memory_file(file)) {
        ::close(file);
        return -1;
    }
    return file;
}

// Serves the requests that arrive on `socket` until it closes; the exit code.
int serve_picture_requests(int socket, picture_decoding decoding)
{
    ::prctl(PR_SET_NAME, "pelarn-decoder");
    watch_for_the_programs_end(socket);
    address_space_limit limit;
    // Left as the allocator gives it: a request writes only the pages it fills, where
    // zeroing the whole would fault in every one, at each decoder's start.
    const std::size_t capacity = sizeof(picture_request) + picture_bytes_inline;
    const std::unique_ptr<char[]> message(new char[capacity]);
    std::vector<unsigned char> small_pixels;
    small_pixels.reserve(picture_pixels_inline);
    for (;;) {
        // A document's pictures come one after another, with the program's own work on
        // each (mirroring, thumbnails: a few hundred microseconds for a small texture)
        // between them: a decoder that slept in that gap would cost the program a wake-up
        // each way, 1.6x the decode of 1,000 small textures in all, where waiting awake
        // for 2 ms costs 1.05x.
        std::size_t size = 0;
        int file = -1;
        const receipt got = receive_message(socket, message.get(), capacity, size, file,
                                            deadline_clock::time_point::max(), std::chrono::milliseconds(2));
        if (got == receipt::ended) return 0;
        if (got != receipt::message || size < sizeof(picture_request)) return 2;
        std::memcpy(&request_being_served, message.get(), sizeof(picture_request));
        const picture_request& request = request_being_served;
        if (request.mark != picture_request_mark) return 2;
        const std::uint64_t most = std::numeric_limits<std::uint64_t>::max();
        limit.allow(request.memory_limit > most - request.size ? most : request.memory_limit + request.size);
        std::string bytes;
        bool readable = false;
        try {
            readable = request_bytes(message.get(), size, file, bytes);
        } catch (const std::exception&) {
        }
        if (file >= 0) ::close(file);
        if (!readable) return 3;
        wxImage picture;
        std::string fault;
        bool decoded = false;
        try {
            decoded = decoding(bytes, request.type, picture, fault);
        } catch (const std::bad_alloc&) {
            fault = "the picture decoder ran out of memory reading it";
        } catch (const std::exception& e) {
            fault = e.what();
        }
        std::string().swap(bytes);
        picture_answer answer;
        answer.sequence = request.sequence;
        int pixels = -1;
        picture_pixel_layout layout;
        picture_keepings kept;
        if (decoded) {
            answer.width = static_cast<std::uint32_t>(picture.GetWidth());
            answer.height = static_cast<std::uint32_t>(picture.GetHeight());
            answer.alpha = picture.HasAlpha() ? 1 : 0;
            answer.mask = picture.HasMask() ? 1 : 0;
            answer.mask_colour[0] = picture.GetMaskRed();
            answer.mask_colour[1] = picture.GetMaskGreen();
            answer.mask_colour[2] = picture.GetMaskBlue();
            const std::size_t count = std::size_t(answer.width) * answer.height;
            // A palette picture's pixels cross as their entries, a third of their
            // colours, which the palette's check gives a piece at a time: into the
            // answer, or written straight into the memory file.
            const bool small_entries = inline_pixel_bytes(answer.width, answer.height, answer.alpha, true) > 0;
            const bool large_entries = !small_entries && picture.HasPalette() &&
                                       pixel_layout_of(answer.width, answer.height, answer.alpha, layout, true);
            int entries_file = -1;
            std::size_t entries_given = 0;
            small_pixels.clear();
            if (large_entries) {
                limit.allow(request.memory_limit > most - request.size - layout.file_size
                                ? most
                                : request.memory_limit + request.size + layout.file_size);
                entries_file = create_memory_file(layout.file_size, true);
            }
            kept = keepings_of(picture, [&](const unsigned char* entries, std::size_t given) {
                if (small_entries) small_pixels.insert(small_pixels.end(), entries, entries + given);
                else if (entries_file < 0 || !write_at(entries_file, entries, given, entries_given)) return false;
                entries_given += given;
                return true;
            });
            answer.pixels_as_entries = kept.pixels_as_entries ? 1 : 0;
            if (!kept.pixels_as_entries && entries_file >= 0) {
                ::close(entries_file);
                entries_file = -1;
            }
            const std::size_t small_bytes =
                inline_pixel_bytes(answer.width, answer.height, answer.alpha, answer.pixels_as_entries);
            if (small_bytes > 0) {
                if (!answer.pixels_as_entries) small_pixels.assign(picture.GetData(), picture.GetData() + count * 3);
                if (answer.alpha) small_pixels.insert(small_pixels.end(), picture.GetAlpha(), picture.GetAlpha() + count);
            }
            // The hand-over copy is the picture's size again.
            else if (pixel_layout_of(answer.width, answer.height, answer.alpha, layout, answer.pixels_as_entries)) {
                limit.allow(request.memory_limit > most - request.size - layout.file_size
                                ? most
                                : request.memory_limit + request.size + layout.file_size);
                pixels = pixels_file(picture, layout, entries_file);
            }
            decoded = pixels >= 0 || small_bytes > 0;
            fault = decoded ? std::string() : "the picture decoder ran out of memory reading it";
        }
        picture = wxImage();
        answer.decoded = decoded ? 1 : 0;
        fault.resize(std::min(fault.size(), most_fault_bytes));
        answer.fault_size = static_cast<std::uint32_t>(fault.size());
        // A small picture's pixels ride where a refusal's text would; what the
        // reading kept beside a picture's pixels follows them.
        const bool inline_pixels = decoded && pixels < 0;
        if (decoded) {
            answer.palette_colours = kept.palette_colours;
            answer.options_size = static_cast<std::uint32_t>(kept.bytes.size() - kept.palette_colours * std::size_t(3));
            if (inline_pixels) small_pixels.insert(small_pixels.end(), kept.bytes.begin(), kept.bytes.end());
            else fault = kept.bytes;
        }
        const void* body = inline_pixels ? static_cast<const void*>(small_pixels.data()) : fault.data();
        const std::size_t body_size = inline_pixels ? small_pixels.size() : fault.size();
        answer.message_size = sizeof answer + body_size;
        const bool sent = send_message(socket, &answer, sizeof answer, body, body_size, pixels,
                                       deadline_clock::time_point::max());
        if (pixels >= 0) ::close(pixels);
        if (!sent) return 0;
    }
}

// A format's first picture, and a PNG's refusal, ready what the toolkit and its
// libraries make once (the handler's state, zlib's and the JPEG decoder's tables, the
// log target, the error paths' calls): done once in the template, it is shared by
// every decoder forked afterwards, which would each make its own, a page fault at a
// time. The heap is then left without freed chunks waiting to be merged, which the
// first large request of each decoder would merge, writing to pages all over it.
void warm_up(picture_decoding decoding)
{
    wxImage tiny(2, 2);
    for (const wxBitmapType type : {wxBITMAP_TYPE_PNG, wxBITMAP_TYPE_JPEG}) {
        wxMemoryOutputStream out;
        if (!tiny.SaveFile(out, type)) continue;
        std::string bytes(static_cast<std::size_t>(out.GetLength()), '\0');
        out.CopyTo(&bytes[0], bytes.size());
        wxImage read;
        std::string fault;
        decoding(bytes, type, read, fault);
        // Damaged past its header: the decoder reads that far and refuses, through
        // the toolkit's log. (The JPEG decoder would say why on the standard error.)
        if (type != wxBITMAP_TYPE_PNG) continue;
        for (std::size_t i = bytes.size() / 2; i < bytes.size(); ++i) bytes[i] = static_cast<char>(bytes[i] ^ 0x5a);
        wxImage refused;
        decoding(bytes, type, refused, fault);
    }
    release_free_heap_memory();
}

} // namespace

const picture_request& picture_request_being_served() { return request_being_served; }

int run_picture_decoder_template(int socket, picture_decoding decoding, decoder_announcing announcing)
{
    // No decoder leaves a core file of a picture that crashed it, wherever the
    // program runs.
    const rlimit no_core{0, 0};
    ::setrlimit(RLIMIT_CORE, &no_core);
    // The template and its decoders run in a process group of their own, in the
    // background of the terminal the program may run in: what they say on the
    // standard error is written even where the terminal stops background writers.
    ::signal(SIGTTOU, SIG_IGN);
    warm_up(decoding);
    for (;;) {
        decoder_wanted wanted;
        std::size_t size = 0;
        int socket_given = -1;
        const receipt got = receive_message(socket, &wanted, sizeof wanted, size, socket_given,
                                            deadline_clock::time_point::max(), std::chrono::microseconds(0));
        if (got == receipt::ended) return 0;
        if (got != receipt::message || size != sizeof wanted || wanted.mark != decoder_wanted_mark ||
            socket_given < 0) {
            if (socket_given >= 0) ::close(socket_given);
            return 2;
        }
        // A fork whose child has the program, not the template, for its parent: the
        // program reaps its decoders as any child of its own. The template runs one
        // thread, so the child's copy of the C library is whole.
        const long pid = ::syscall(SYS_clone, CLONE_PARENT | SIGCHLD, nullptr, nullptr, nullptr, nullptr);
        if (pid == 0) {
            // The decoder names itself first, on the template's socket, with the
            // system's word for who sent it; then holds its own socket (as standard
            // input, in place of the template's) and the standard outputs, nothing else.
            decoder_made made;
            made.sequence = wanted.sequence;
            made.pid = ::getpid();
            const bool named = announcing ? announcing(socket, made, false)
                                          : send_message(socket, &made, sizeof made, nullptr, 0, -1,
                                                         deadline_clock::time_point::max());
            if (socket != 0) ::close(socket);
            if (!named || ::dup2(socket_given, 0) < 0) ::_exit(5);
            ::close(socket_given);
            ::_exit(serve_picture_requests(0, decoding));
        }
        ::close(socket_given);
        if (pid > 0) {
            if (announcing) {
                decoder_made made;
                made.sequence = wanted.sequence;
                made.pid = pid;
                announcing(socket, made, true);
            }
            continue;
        }
        decoder_made none;
        none.sequence = wanted.sequence;
        if (!send_message(socket, &none, sizeof none, nullptr, 0, -1, deadline_clock::time_point::max())) return 0;
    }
}

} // namespace pelarn
