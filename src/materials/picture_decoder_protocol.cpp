#include "materials/picture_decoder_protocol.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>

#include <poll.h>
#include <sched.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <unistd.h>

namespace pelarn {

namespace {

// The most descriptors the system lets one message carry (SCM_MAX_FD).
constexpr std::size_t most_carried_descriptors = 253;

// Milliseconds to the deadline for poll, rounded up, at least 0.
int milliseconds_to(deadline_clock::time_point deadline)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - deadline_clock::now()).count();
    return static_cast<int>(std::clamp<long long>(left + 1, 0, 1 << 30));
}

// Waits for `events` on `socket` until the deadline; false when it passed.
bool wait_for(int socket, short events, deadline_clock::time_point deadline)
{
    for (;;) {
        if (deadline_clock::now() >= deadline) return false;
        pollfd watched{socket, events, 0};
        const int n = ::poll(&watched, 1, milliseconds_to(deadline));
        if (n > 0) return true;
        if (n < 0 && errno != EINTR) return true;  // the next call says what is wrong
    }
}

} // namespace

bool pixel_layout_of(std::uint64_t width, std::uint64_t height, bool alpha, picture_pixel_layout& layout, bool entries)
{
    // At most 2^32 - 1 on each side: 2^64 / 4 bytes for the pair, far from overflow.
    if (width > std::numeric_limits<std::uint32_t>::max() || height > std::numeric_limits<std::uint32_t>::max())
        return false;
    const std::uint64_t pixels = width * height;
    if (pixels > (std::numeric_limits<std::uint64_t>::max() >> 4)) return false;
    layout.colour_block = pixels * (entries ? 1 : 3);
    layout.alpha_block = alpha ? pixels : 0;
    layout.file_size = layout.colour_block + layout.alpha_block;
    return true;
}

std::size_t inline_pixel_bytes(std::uint64_t width, std::uint64_t height, bool alpha, bool entries)
{
    const std::uint64_t limit = picture_pixels_inline;
    if (width > limit || height > limit || width * height > limit) return 0;
    const std::uint64_t bytes = width * height * ((entries ? 1 : 3) + (alpha ? 1 : 0));
    return bytes <= limit ? static_cast<std::size_t>(bytes) : 0;
}

bool send_message(int socket, const void* head, std::size_t head_size, const void* body, std::size_t body_size,
                  int descriptor, deadline_clock::time_point deadline)
{
    iovec parts[2] = {{const_cast<void*>(head), head_size}, {const_cast<void*>(body), body_size}};
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
    msghdr message{};
    message.msg_iov = parts;
    message.msg_iovlen = body_size > 0 ? 2 : 1;
    if (descriptor >= 0) {
        message.msg_control = control;
        message.msg_controllen = sizeof control;
        cmsghdr* carried = CMSG_FIRSTHDR(&message);
        carried->cmsg_level = SOL_SOCKET;
        carried->cmsg_type = SCM_RIGHTS;
        carried->cmsg_len = CMSG_LEN(sizeof(int));
        std::memcpy(CMSG_DATA(carried), &descriptor, sizeof(int));
    }
    for (;;) {
        // A message goes whole or not at all: nothing is left half sent.
        if (::sendmsg(socket, &message, MSG_NOSIGNAL | MSG_DONTWAIT) >= 0) return true;
        if (errno == EINTR) continue;
        if (errno != EAGAIN && errno != EWOULDBLOCK) return false;
        if (!wait_for(socket, POLLOUT, deadline)) return false;
    }
}

receipt receive_message(int socket, void* buffer, std::size_t capacity, std::size_t& size, int& descriptor,
                        deadline_clock::time_point deadline, std::chrono::microseconds spin, message_details* details)
{
    descriptor = -1;
    size = 0;
    if (details) *details = message_details();
    const auto spin_until = deadline_clock::now() + spin;
    for (;;) {
        iovec part{buffer, capacity};
        // Room for as many descriptors as one message can carry, so that every one is
        // counted and closed, and for the sender's credentials. Left as it is: the
        // system says how much of it it filled.
        alignas(cmsghdr) char control[CMSG_SPACE(sizeof(ucred)) + CMSG_SPACE(most_carried_descriptors * sizeof(int))];
        msghdr message{};
        message.msg_iov = &part;
        message.msg_iovlen = 1;
        message.msg_control = control;
        message.msg_controllen = sizeof control;
        // MSG_TRUNC: the size of a longer message is its whole size.
        const ssize_t n = ::recvmsg(socket, &message, MSG_DONTWAIT | MSG_CMSG_CLOEXEC | MSG_TRUNC);
        if (n >= 0) {
            int first = -1;
            std::size_t count = 0;
            for (cmsghdr* c = CMSG_FIRSTHDR(&message); c; c = CMSG_NXTHDR(&message, c)) {
                if (c->cmsg_level != SOL_SOCKET) continue;
                if (c->cmsg_type == SCM_CREDENTIALS && c->cmsg_len >= CMSG_LEN(sizeof(ucred))) {
                    ucred sent{};
                    std::memcpy(&sent, CMSG_DATA(c), sizeof sent);
                    if (details) details->sender = sent.pid;
                }
                if (c->cmsg_type != SCM_RIGHTS) continue;
                const std::size_t fds = (c->cmsg_len - CMSG_LEN(0)) / sizeof(int);
                for (std::size_t i = 0; i < fds; ++i) {
                    int fd = -1;
                    std::memcpy(&fd, CMSG_DATA(c) + i * sizeof(int), sizeof(int));
                    if (count == 0) first = fd;
                    else ::close(fd);
                    ++count;
                }
            }
            if (details) details->descriptors = count;
            const bool whole = static_cast<std::size_t>(n) <= capacity && (message.msg_flags & MSG_CTRUNC) == 0 &&
                               count <= 1;
            if (!whole) {
                if (first >= 0) ::close(first);
                if (details && static_cast<std::size_t>(n) > capacity) details->sent_size = static_cast<std::size_t>(n);
                return receipt::malformed;
            }
            // No message is empty: an empty read is the other side's end.
            if (n == 0) {
                if (first >= 0) ::close(first);
                return receipt::ended;
            }
            size = static_cast<std::size_t>(n);
            descriptor = first;
            return receipt::message;
        }
        if (errno == EINTR) continue;
        if (errno != EAGAIN && errno != EWOULDBLOCK) return receipt::ended;
        if (deadline_clock::now() < spin_until) {
            ::sched_yield();
            continue;
        }
        if (!wait_for(socket, POLLIN, deadline)) return receipt::late;
    }
}

bool wait_readable(int socket, deadline_clock::time_point deadline) { return wait_for(socket, POLLIN, deadline); }

std::string refusal_of_answer(const std::string& what) { return "the picture decoder answered wrongly: " + what; }

std::string count_text(std::uint64_t count)
{
    std::string digits = std::to_string(count);
    for (std::size_t at = digits.size(); at > 3; at -= 3) digits.insert(at - 3, ",");
    return digits;
}

} // namespace pelarn
