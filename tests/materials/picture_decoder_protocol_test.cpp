// The one way every message between the program and its decoders crosses: a message
// longer than the receiver's buffer is refused with its size, never taken as a message
// of that size, which would have the receiver read past its buffer.
#include <array>
#include <chrono>
#include <string>

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include "materials/picture_decoder_protocol.h"

namespace pelarn::test {
namespace {

TEST(picture_decoder_protocol, a_message_longer_than_the_buffer_is_refused_with_its_size)
{
    constexpr std::size_t capacity = 64;
    constexpr std::size_t guard = 16;
    int ends[2] = {-1, -1};
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_SEQPACKET, 0, ends), 0);
    const auto deadline = deadline_clock::now() + std::chrono::seconds(30);
    for (const std::size_t sent : {std::size_t(1), capacity, capacity + 1, 5 * capacity}) {
        SCOPED_TRACE(std::to_string(sent) + " bytes sent");
        const std::string message(sent, 'm');
        ASSERT_TRUE(send_message(ends[0], message.data(), message.size(), nullptr, 0, -1, deadline));
        std::array<char, capacity + guard> buffer;
        buffer.fill('g');
        std::size_t size = 99;
        int descriptor = 99;
        message_details details;
        const receipt got = receive_message(ends[1], buffer.data(), capacity, size, descriptor, deadline,
                                            std::chrono::microseconds(0), &details);
        EXPECT_EQ(descriptor, -1);
        if (sent <= capacity) {
            EXPECT_EQ(got, receipt::message);
            EXPECT_EQ(size, sent);
            EXPECT_EQ(details.sent_size, 0u);
        } else {
            EXPECT_EQ(got, receipt::malformed);
            EXPECT_EQ(size, 0u) << "a size past the buffer";
            EXPECT_EQ(details.sent_size, sent);
        }
        EXPECT_EQ(std::string(buffer.data() + capacity, guard), std::string(guard, 'g')) << "written past the buffer";
    }
    ::close(ends[0]);
    ::close(ends[1]);
}

} // namespace
} // namespace pelarn::test
