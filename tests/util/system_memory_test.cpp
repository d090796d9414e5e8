// Memory handed back to the system while its block lives: only the whole pages inside
// the bytes said to be free go, counted in the system's page, whatever its size. On a
// kernel of 64 KiB pages a shorter length is rounded up to a whole page, and the live
// bytes after it would read as zeros: here the page size the module counts in is set
// to 64 KiB, and every page it gives back must be a whole one of those.
// Memory files handed to another process: sealed for good only with every seal, which
// no process can add while it maps the file for writing, and nothing else taken for
// one; and read into blocks of the heap.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include "util/system_memory.h"

namespace pelarn::test {
namespace {

constexpr std::size_t large_page = std::size_t(64) << 10;

// Counts in `bytes` pages while it lives.
class page_size_set {
public:
    explicit page_size_set(std::size_t bytes) { set_system_page_bytes(bytes); }
    ~page_size_set() { set_system_page_bytes(0); }
    page_size_set(const page_size_set&) = delete;
    page_size_set& operator=(const page_size_set&) = delete;
};

TEST(system_memory_test, a_hand_back_gives_only_whole_pages_inside_the_free_bytes)
{
    if (system_page_bytes() > large_page || large_page % system_page_bytes() != 0)
        GTEST_SKIP() << "the system's pages are larger than the ones the test counts in";
    constexpr std::size_t pages = 6;
    char* const mapping = static_cast<char*>(map_pages((pages + 1) * large_page));
    ASSERT_NE(mapping, nullptr);
    // On a boundary of the large pages, as the system's own pages would be.
    char* const base = mapping + (large_page - reinterpret_cast<std::uintptr_t>(mapping) % large_page) % large_page;
    struct hand_back_case {
        const char* what;
        std::size_t offset, length;
        std::size_t first_freed, freed;  // in large pages
    };
    const hand_back_case cases[] = {
        {"from a page boundary, ending inside a page", large_page, 100 * 1024, 1, 1},
        {"from inside a page, past two boundaries", 4096, 3 * large_page, 1, 2},
        {"within one page and its neighbour", large_page + 100, large_page, 0, 0},
        {"whole pages", 2 * large_page, 3 * large_page, 2, 3},
    };
    for (const hand_back_case& c : cases) {
        SCOPED_TRACE(c.what);
        std::memset(base, 0x5a, pages * large_page);
        {
            const page_size_set counted(large_page);
            release_free_bytes(base + c.offset, c.length);
        }
        for (std::size_t page = 0; page < pages; ++page) {
            const bool freed = page >= c.first_freed && page < c.first_freed + c.freed;
            const char expected = freed ? 0 : 0x5a;
            std::size_t wrong = 0;
            for (std::size_t b = 0; b < large_page; ++b) wrong += base[page * large_page + b] != expected ? 1 : 0;
            EXPECT_EQ(wrong, 0u) << "page " << page << (freed ? " was not given back" : " lost live bytes");
        }
    }
    unmap_pages(mapping, (pages + 1) * large_page);
}

// A memory file holding `bytes`; -1 where it cannot be made.
int memory_file_of(const std::string& bytes, bool sealable)
{
    const int file = create_memory_file(0, sealable);
    if (file >= 0 && ::write(file, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) {
        ::close(file);
        return -1;
    }
    return file;
}

TEST(system_memory_test, a_memory_file_is_sealed_only_against_every_change_and_not_while_mapped_for_writing)
{
    const int file = memory_file_of(std::string(4096, 'p'), true);
    ASSERT_GE(file, 0);
    EXPECT_FALSE(memory_file_sealed(file));
    // Fixed at its size, as a file still written through a mapping can be: not sealed.
    ASSERT_EQ(::fcntl(file, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW), 0);
    EXPECT_FALSE(memory_file_sealed(file));
    void* writable = map_file(file, 4096, true);
    ASSERT_NE(writable, nullptr);
    EXPECT_FALSE(seal_memory_file(file));
    EXPECT_FALSE(memory_file_sealed(file));
    unmap_pages(writable, 4096);
    ASSERT_TRUE(seal_memory_file(file));
    EXPECT_TRUE(memory_file_sealed(file));
    EXPECT_LT(::pwrite(file, "x", 1, 0), 0);
    EXPECT_EQ(map_file(file, 4096, true), nullptr);
    ::close(file);
    const int unsealable = memory_file_of("p", false);
    ASSERT_GE(unsealable, 0);
    EXPECT_FALSE(seal_memory_file(unsealable));
    ::close(unsealable);
}

// Nothing but a memory file sealed so is taken for one: not a pipe, a socket, a
// regular file or a device, of which the system knows no seals at all.
TEST(system_memory_test, no_descriptor_but_a_sealed_memory_file_is_taken_for_one)
{
    int pipe_ends[2];
    ASSERT_EQ(::pipe(pipe_ends), 0);
    int socket_ends[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_SEQPACKET, 0, socket_ends), 0);
    std::FILE* const regular = std::tmpfile();
    ASSERT_NE(regular, nullptr);
    ASSERT_EQ(std::fputs("pixels", regular) >= 0, true);
    std::fflush(regular);
    const int device = ::open("/dev/zero", O_RDONLY);
    ASSERT_GE(device, 0);
    struct descriptor_case {
        const char* what;
        int descriptor;
    };
    const descriptor_case cases[] = {{"a pipe", pipe_ends[0]},
                                     {"a socket", socket_ends[0]},
                                     {"a regular file", ::fileno(regular)},
                                     {"a device", device}};
    for (const descriptor_case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(memory_file_sealed(c.descriptor));
        EXPECT_FALSE(seal_memory_file(c.descriptor));
    }
    for (const int fd : {pipe_ends[0], pipe_ends[1], socket_ends[0], socket_ends[1], device}) ::close(fd);
    std::fclose(regular);
}

// Reads the block cases of `bytes` from memory file `file`: how many read otherwise
// than they should, each said on the standard error.
int wrong_file_blocks(int file, const std::string& bytes)
{
    struct block_case {
        const char* what;
        std::size_t offset, length;
        bool read;
    };
    const block_case cases[] = {
        {"the whole file", 0, bytes.size(), true},
        {"from inside, to the end", 4097, bytes.size() - 4097, true},
        {"a byte past the end", 3, bytes.size() - 2, false},
        {"beyond the end", bytes.size(), 1, false},
    };
    int wrong = 0;
    for (const block_case& c : cases) {
        char* const block = static_cast<char*>(read_file_block(file, c.offset, c.length));
        const bool right = (block != nullptr) == c.read &&
                           (!block || std::string(block, c.length) == bytes.substr(c.offset, c.length));
        if (!right) {
            std::fprintf(stderr, "%s: %s\n", c.what, block ? "read wrongly" : "not read");
            ++wrong;
        }
        std::free(block);
    }
    return wrong;
}

// A block the file ends before is null, at once: the reading stops where the file
// does. The reads run in a process of their own, ended by an alarm, so that a read
// that went on for ever fails the test rather than hangs it.
TEST(system_memory_test, a_file_block_holds_the_bytes_at_its_offset_or_is_null_where_the_file_ends_before)
{
    // Over a huge page, so that its pages are advised and mapped in at once.
    std::string bytes(huge_page_bytes + 5000, '\0');
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7 + i / 4096);
    const int file = memory_file_of(bytes, true);
    ASSERT_GE(file, 0);
    EXPECT_EXIT(
        {
            ::alarm(60);
            std::_Exit(wrong_file_blocks(file, bytes));
        },
        ::testing::ExitedWithCode(0), "");
    ::close(file);
}

} // namespace
} // namespace pelarn::test
