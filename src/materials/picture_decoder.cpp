#include "materials/picture_decoder.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <mutex>
#include <new>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <sys/wait.h>
#include <unistd.h>

#include "materials/image_handlers.h"

extern char** environ;

namespace pelarn {

namespace {

constexpr std::uint32_t picture_request_mark = 0x70696331;  // "pic1"
const char* const decoder_file_name = "pelarn-picture-decoder";

struct picture_request {
    std::uint32_t mark = picture_request_mark;
    std::int32_t type = 0;
    std::uint64_t memory_limit = 0;
    std::uint64_t size = 0;
};

struct picture_answer {
    std::uint32_t decoded = 0;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint8_t alpha = 0;
    std::uint8_t mask = 0;
    std::uint8_t mask_colour[3] = {0, 0, 0};
    std::uint64_t fault_size = 0;
};

// Whole transfers over a stream socket; false when the other side is gone. A peer
// that went away never raises SIGPIPE here. The pieces go in one call where the
// socket takes them: each call can wake the other side.
struct byte_piece {
    const void* data;
    std::size_t size;
};

bool send_all(int socket, std::vector<byte_piece> pieces)
{
    std::size_t first = 0;
    while (first < pieces.size()) {
        std::vector<iovec> parts;
        for (std::size_t i = first; i < pieces.size(); ++i)
            if (pieces[i].size > 0) parts.push_back({const_cast<void*>(pieces[i].data), pieces[i].size});
        if (parts.empty()) return true;
        msghdr message{};
        message.msg_iov = parts.data();
        message.msg_iovlen = std::min<std::size_t>(parts.size(), IOV_MAX);
        const ssize_t n = ::sendmsg(socket, &message, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        // What was sent comes off the front.
        std::size_t sent = static_cast<std::size_t>(n);
        while (first < pieces.size() && sent >= pieces[first].size) sent -= pieces[first++].size;
        if (first < pieces.size()) {
            pieces[first].data = static_cast<const char*>(pieces[first].data) + sent;
            pieces[first].size -= sent;
        }
    }
    return true;
}

// Reads the messages of a stream socket in as few calls as it can: what has arrived
// is taken in one call and handed out from a buffer, and a large piece goes straight
// to where it belongs. Waking a sleeping process costs tens of microseconds on these
// machines, more than decoding a small picture: a reader that finds nothing looks
// again for a moment (`spin`), yielding the processor, before it sleeps on the socket.
class socket_reader {
public:
    using clock = std::chrono::steady_clock;

    // `deadline`: when a read gives up (late); clock::time_point::max() for never.
    socket_reader(int socket, clock::time_point deadline, std::chrono::microseconds spin)
        : socket_(socket), deadline_(deadline), spin_(spin)
    {
    }

    // `size` bytes into `data`; false when the deadline passed (late) or the other
    // side is gone.
    bool read(void* data, std::size_t size)
    {
        char* p = static_cast<char*>(data);
        const std::size_t held = std::min(size, end_ - begin_);
        std::memcpy(p, buffer_ + begin_, held);
        begin_ += held;
        p += held;
        size -= held;
        auto spin_until = clock::now() + spin_;
        while (size > 0) {
            const bool direct = size >= sizeof buffer_;
            const ssize_t n = ::recv(socket_, direct ? p : buffer_, direct ? size : sizeof buffer_, MSG_DONTWAIT);
            if (n > 0) {
                const std::size_t got = static_cast<std::size_t>(n);
                const std::size_t taken = direct ? got : std::min(size, got);
                if (!direct) {
                    std::memcpy(p, buffer_, taken);
                    begin_ = taken;
                    end_ = got;
                }
                p += taken;
                size -= taken;
                spin_until = clock::now() + spin_;
                continue;
            }
            if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) return false;
            const clock::time_point now = clock::now();
            if (now < spin_until) {
                ::sched_yield();
                continue;
            }
            if (now >= deadline_) {
                late_ = true;
                return false;
            }
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline_ - now).count() + 1;
            pollfd watched{socket_, POLLIN, 0};
            ::poll(&watched, 1, static_cast<int>(std::min<long long>(left, 1 << 30)));
        }
        return true;
    }

    bool late() const { return late_; }

private:
    int socket_;
    clock::time_point deadline_;
    std::chrono::microseconds spin_;
    bool late_ = false;
    char buffer_[32768];
    std::size_t begin_ = 0;
    std::size_t end_ = 0;
};

// ---- the program's side ----

std::mutex settings_lock;

picture_decoder_settings& settings()
{
    static picture_decoder_settings current;
    return current;
}

std::string executable_folder()
{
    std::string path(4096, '\0');
    const ssize_t n = ::readlink("/proc/self/exe", &path[0], path.size());
    if (n <= 0) return std::string();
    path.resize(static_cast<std::size_t>(n));
    return path.substr(0, path.rfind('/') + 1);
}

// Beside the running executable (the program, wherever it is put), else the build's
// (a test or benchmark program of the build runs from a folder below it).
std::string decoder_program(const picture_decoder_settings& given)
{
    if (!given.program.empty()) return given.program;
    static const std::string found = [] {
        const std::string beside = executable_folder() + decoder_file_name;
        if (::access(beside.c_str(), X_OK) == 0) return beside;
        return std::string(PELARN_BUILD_PICTURE_DECODER);
    }();
    return found;
}

struct decoder_process {
    pid_t pid = -1;
    int socket = -1;
    std::string program;
};

std::atomic<std::size_t> decoders_started{0};

// What became of a decoder that stopped answering, once it has ended.
std::string ending_of(pid_t pid)
{
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
    if (WIFSIGNALED(status)) {
        const int signal = WTERMSIG(status);
        const char* name = ::strsignal(signal);
        return "the picture decoder ended with signal " + std::to_string(signal) + " (" +
               (name ? name : "unknown") + ") reading it";
    }
    if (WIFEXITED(status)) return "the picture decoder ended with exit code " + std::to_string(WEXITSTATUS(status)) + " reading it";
    return "the picture decoder stopped reading it";
}

void end_decoder(decoder_process& process)
{
    if (process.socket >= 0) ::close(process.socket);
    process.socket = -1;
    if (process.pid > 0) {
        ::kill(process.pid, SIGKILL);
        while (::waitpid(process.pid, nullptr, 0) < 0 && errno == EINTR) {}
    }
    process.pid = -1;
}

bool start_decoder(const std::string& program, decoder_process& process, std::string& fault)
{
    int ends[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) {
        fault = std::string("no picture decoder could be started: ") + std::strerror(errno);
        return false;
    }
    // Large socket buffers (as far as the system allows) let a large picture's pixels
    // cross in fewer turns of the two processes.
    for (const int end : ends) {
        const int buffer = 4 << 20;
        ::setsockopt(end, SOL_SOCKET, SO_SNDBUF, &buffer, sizeof buffer);
        ::setsockopt(end, SOL_SOCKET, SO_RCVBUF, &buffer, sizeof buffer);
    }
    // The decoder keeps its socket as standard input and nothing else of the
    // program's: no file, no window connection, no other decoder's socket.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, ends[1], 0);
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    char* const arguments[] = {const_cast<char*>(program.c_str()), nullptr};
    pid_t pid = -1;
    const int error = ::posix_spawn(&pid, program.c_str(), &actions, nullptr, arguments, environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(ends[1]);
    if (error != 0) {
        ::close(ends[0]);
        fault = "the picture decoder \"" + program + "\" could not be started: " + std::strerror(error);
        return false;
    }
    ++decoders_started;
    process.pid = pid;
    process.socket = ends[0];
    process.program = program;
    return true;
}

// Idle decoders, and how many run in all: at most one per core, so that as many
// pictures as there are cores decode at once and no more processes than that wait.
// An idle decoder has nothing to say: a socket with something to read, or closed,
// is one whose decoder has ended.
bool still_waiting(const decoder_process& process)
{
    pollfd watched{process.socket, POLLIN, 0};
    return ::poll(&watched, 1, 0) == 0;
}

// A copy of the process made by fork (a test's death test, a script's os.fork) has
// the program's pool but not its decoders: it forgets them, closing only its own
// copies of their sockets, and starts decoders of its own.
class decoder_pool {
public:
    ~decoder_pool()
    {
        // A decoder whose socket closes ends by itself.
        for (decoder_process& process : idle_) ::close(process.socket);
    }

    bool take(const std::string& program, decoder_process& process, std::string& fault)
    {
        {
            std::unique_lock<std::mutex> hold(lock_);
            if (owner_ != ::getpid()) {
                for (decoder_process& inherited : idle_) ::close(inherited.socket);
                idle_.clear();
                running_ = 0;
                owner_ = ::getpid();
            }
            freed_.wait(hold, [this] { return !idle_.empty() || running_ < most_running(); });
            for (auto it = idle_.begin(); it != idle_.end(); ++it) {
                if (it->program != program) continue;
                process = *it;
                idle_.erase(it);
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
        if (start_decoder(program, process, fault)) return true;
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
            ended.swap(idle_);
            running_ -= static_cast<int>(ended.size());
        }
        for (decoder_process& process : ended) end_decoder(process);
        freed_.notify_all();
    }

private:
    static int most_running() { return static_cast<int>(std::max(1u, std::thread::hardware_concurrency())); }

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

// A buffer the picture takes over (and frees with free). A large one has its pages
// made in one call before the pixels arrive: a fault for every 4 KiB page of a
// picture of 8192 x 8192 pixels costs more than copying its pixels.
unsigned char* pixel_buffer(std::size_t bytes)
{
    auto* buffer = static_cast<unsigned char*>(std::malloc(bytes));
#ifdef MADV_POPULATE_WRITE
    const std::size_t page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    if (buffer && bytes >= (8u << 20)) {
        const std::uintptr_t first = (reinterpret_cast<std::uintptr_t>(buffer) + page - 1) / page * page;
        const std::uintptr_t end = (reinterpret_cast<std::uintptr_t>(buffer) + bytes) / page * page;
        ::madvise(reinterpret_cast<void*>(first), end - first, MADV_POPULATE_WRITE);
    }
#endif
    return buffer;
}

std::string seconds_text(double seconds)
{
    std::string text = std::to_string(seconds);
    text.erase(text.find_last_not_of('0') + 1);
    if (!text.empty() && text.back() == '.') text.pop_back();
    return text;
}

// One request to a decoder that is running; false with `fault` when the picture is
// refused, and `serves_on` false when the decoder is no use any more.
bool ask_decoder(decoder_process& process, const std::string& bytes, int type, std::uint64_t memory_limit,
                 std::uint64_t expected_pixels, double time_limit, wxImage& picture, std::string& fault,
                 bool& serves_on)
{
    serves_on = false;
    const auto deadline = std::chrono::steady_clock::now() +
                          std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                              std::chrono::duration<double>(time_limit));
    picture_request request;
    request.type = type;
    request.memory_limit = memory_limit;
    request.size = bytes.size();
    // The answer to a small picture comes within tens of microseconds.
    socket_reader answers(process.socket, deadline, std::chrono::microseconds(150));
    // A decoder that stops answering is ended, and its ending is the reason.
    const auto lost = [&]() {
        if (answers.late()) {
            fault = "the picture decoder took longer than " + seconds_text(time_limit) + " seconds reading it";
            end_decoder(process);
        } else {
            ::close(process.socket);
            process.socket = -1;
            fault = ending_of(process.pid);
            process.pid = -1;
        }
        return false;
    };
    picture_answer answer;
    if (!send_all(process.socket, {{&request, sizeof request}, {bytes.data(), bytes.size()}})) return lost();
    // The colour buffer of the size the header names is made while the decoder works.
    using buffer = std::unique_ptr<unsigned char, void (*)(void*)>;
    buffer early(expected_pixels >= (1u << 20) && expected_pixels <= std::numeric_limits<std::size_t>::max() / 4
                     ? pixel_buffer(expected_pixels * 3)
                     : nullptr,
                 std::free);
    if (!answers.read(&answer, sizeof answer)) return lost();
    fault.assign(static_cast<std::size_t>(std::min<std::uint64_t>(answer.fault_size, 1 << 16)), '\0');
    if (answer.fault_size > (1 << 16)) {
        fault = "the picture decoder answered out of turn";
        end_decoder(process);
        return false;
    }
    if (!answers.read(&fault[0], fault.size())) return lost();
    // A decoder that refused a picture has just walked a damaged file: the toolkit's
    // decoders leak on some (the GIF decoder keeps about 2 KB of each) or leave their
    // tables half filled, so it is ended and a fresh decoder reads the next picture.
    // Refusals are rare; a fresh decoder costs the next picture about 40 ms (its start).
    if (!answer.decoded) return false;
    // The pixels go straight into the picture's own buffers, which it takes over.
    const std::uint64_t pixels = std::uint64_t(answer.width) * answer.height;
    if (answer.width == 0 || answer.height == 0 || pixels > std::numeric_limits<std::size_t>::max() / 4) {
        fault = "the picture decoder made a picture of " + std::to_string(answer.width) + " x " +
                std::to_string(answer.height) + " pixels";
        end_decoder(process);
        return false;
    }
    buffer rgb(early && pixels == expected_pixels ? early.release() : pixel_buffer(pixels * 3), std::free);
    buffer alpha(answer.alpha ? pixel_buffer(pixels) : nullptr, std::free);
    if (!rgb || (answer.alpha && !alpha)) {
        fault = "its pixels do not fit in memory";
        end_decoder(process);
        return false;
    }
    if (!answers.read(rgb.get(), pixels * 3) || (alpha && !answers.read(alpha.get(), pixels)))
        return lost();
    picture = wxImage(static_cast<int>(answer.width), static_cast<int>(answer.height), rgb.release(), false);
    if (alpha) picture.SetAlpha(alpha.release(), false);
    if (answer.mask) picture.SetMaskColour(answer.mask_colour[0], answer.mask_colour[1], answer.mask_colour[2]);
    fault.clear();
    serves_on = true;
    return true;
}

// ---- the decoder's side ----

// The decoder's address-space limit: what it held when it began to serve, and what
// each request may add (the request's own bytes, and the memory the program's budget
// allows its picture), set only when it changes. The address checker of sanitizer
// builds reserves terabytes of address space, which no such limit leaves room for.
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
        held_ = std::strtoull(text, nullptr, 10) * static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE));
    }

    void allow(std::uint64_t bytes)
    {
#ifndef PELARN_DECODER_SANITIZED
        const rlim_t wanted = bytes >= RLIM_INFINITY - held_ ? RLIM_INFINITY : held_ + bytes;
        if (wanted == current_) return;
        const rlimit limit{wanted, RLIM_INFINITY};
        if (::setrlimit(RLIMIT_AS, &limit) == 0) current_ = wanted;
#else
        (void)bytes;
#endif
    }

private:
    std::uint64_t held_ = 0;
    rlim_t current_ = RLIM_INFINITY;
};

} // namespace

void set_picture_decoder_settings(const picture_decoder_settings& given)
{
    {
        const std::lock_guard<std::mutex> hold(settings_lock);
        settings() = given;
    }
    pool().end_idle();
}

picture_decoder_settings current_picture_decoder_settings()
{
    const std::lock_guard<std::mutex> hold(settings_lock);
    return settings();
}

bool decode_picture(const std::string& bytes, int type, std::uint64_t memory_limit, std::uint64_t expected_pixels,
                    wxImage& picture, std::string& fault)
{
    const picture_decoder_settings given = current_picture_decoder_settings();
    if (given.in_process) return decode_picture_in_process(bytes, type, picture, fault);
    const std::string program = decoder_program(given);
    decoder_process process;
    if (!pool().take(program, process, fault)) return false;
    bool serves_on = false;
    const bool decoded =
        ask_decoder(process, bytes, type, memory_limit, expected_pixels, given.time_limit, picture, fault, serves_on);
    pool().give_back(process, serves_on);
    return decoded;
}

int serve_picture_requests(int socket, picture_decoding decoding)
{
    address_space_limit limit;
    for (;;) {
        // A document's pictures come one after another, with the program's own work on
        // each (mirroring, thumbnails: a few hundred microseconds for a small texture)
        // between them: a decoder that slept in that gap would cost the program a wake-up
        // each way, 1.6x the decode of 1,000 small textures in all, where waiting awake
        // for 2 ms costs 1.05x.
        socket_reader requests(socket, socket_reader::clock::time_point::max(), std::chrono::milliseconds(2));
        picture_request request;
        if (!requests.read(&request, sizeof request)) return 0;
        if (request.mark != picture_request_mark) return 2;
        const std::uint64_t most = std::numeric_limits<std::uint64_t>::max();
        limit.allow(request.memory_limit > most - request.size ? most : request.memory_limit + request.size);
        std::string bytes;
        try {
            bytes.resize(static_cast<std::size_t>(request.size));
        } catch (const std::exception&) {
            return 3;
        }
        if (!requests.read(&bytes[0], bytes.size())) return 0;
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
        if (decoded) {
            answer.decoded = 1;
            answer.width = static_cast<std::uint32_t>(picture.GetWidth());
            answer.height = static_cast<std::uint32_t>(picture.GetHeight());
            answer.alpha = picture.HasAlpha() ? 1 : 0;
            answer.mask = picture.HasMask() ? 1 : 0;
            answer.mask_colour[0] = picture.GetMaskRed();
            answer.mask_colour[1] = picture.GetMaskGreen();
            answer.mask_colour[2] = picture.GetMaskBlue();
            fault.clear();
        }
        answer.fault_size = std::min<std::size_t>(fault.size(), 1 << 16);
        const std::size_t pixels = decoded ? std::size_t(answer.width) * answer.height : 0;
        if (!send_all(socket, {{&answer, sizeof answer},
                               {fault.data(), answer.fault_size},
                               {decoded ? picture.GetData() : nullptr, pixels * 3},
                               {answer.alpha ? picture.GetAlpha() : nullptr, answer.alpha ? pixels : 0}}))
            return 0;
    }
}

std::size_t picture_decoders_started()
{
    return decoders_started.load();
}

} // namespace pelarn
