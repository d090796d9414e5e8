/*
 * Exercises a reader that checks a file when opening it and from then on gives only the bytes
 * counted at that moment. Each test gets a temporary folder of its own, removed again afterwards
 * with all it holds. Files are written there through one helper, and a second one drains a reader
 * until a read returns 0. Refusals are told apart by the text of the exception.
 */
#include "util/input_file.h"

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

#include "support/test_helpers.h"

namespace pelarn {
namespace {

class checked_input_file_test : public ::testing::Test {
protected:
    void SetUp() override { folder_ = test::make_temp_dir("input_file_test"); }
    void TearDown() override { std::filesystem::remove_all(folder_); }

    std::string write(const std::string& name, const std::string& bytes) const
    {
        const std::string path = folder_ + "/" + name;
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }

    // Everything `file` gives, `piece` bytes at a time.
    static std::string read_all(checked_input_file& file, std::size_t piece)
    {
        std::string all;
        std::string buffer(piece, '\0');
        while (const std::size_t n = file.read(&buffer[0], piece)) all.append(buffer, 0, n);
        return all;
    }

    std::string folder_;
};

TEST_F(checked_input_file_test, pieces_of_any_size_give_the_whole_file)
{
    std::string bytes;
    // The cast keeps the low eight bits of i * 7, and as 7 is odd all 256 byte values turn up,
    // zero bytes and line ends included.
    for (int i = 0; i < 10000; ++i) bytes += static_cast<char>(i * 7);
    const std::string path = write("data.bin", bytes);
    for (const std::size_t piece : {1u, 7u, 4096u, 20000u}) {
        checked_input_file file(path, 1 << 20, "file");
        EXPECT_EQ(file.size(), bytes.size());
        EXPECT_EQ(read_all(file, piece), bytes) << piece;
        // Reading past the end gives 0 again; bytes[0] has to stay as it is, because the next
        // piece size is compared with the same string.
        EXPECT_EQ(file.read(&bytes[0], 1), 0u);
    }
}

TEST_F(checked_input_file_test, bytes_appended_after_the_check_are_not_read)
{
    const std::string path = write("growing.txt", "checked");
    checked_input_file file(path, 10, "file");
    std::ofstream(path, std::ios::binary | std::ios::app) << " and a great deal more than the limit allows";
    EXPECT_EQ(read_all(file, 3), "checked");
    EXPECT_EQ(read_regular_file(path, 1000, "file"), "checked and a great deal more than the limit allows");
}

TEST_F(checked_input_file_test, what_is_no_regular_file_or_too_large_is_refused_when_opened)
{
    const std::string fifo = folder_ + "/fifo";
    // Nobody opens this pipe for writing, so a plain blocking open for reading would hang the test
    // instead of failing.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const auto message = [](const std::string& path, std::uint64_t limit) {
        try {
            checked_input_file file(path, limit, "the thing");
        } catch (const std::runtime_error& e) {
            return std::string(e.what());
        }
        return std::string("opened");
    };
    EXPECT_NE(message(fifo, 100).find("cannot read the thing \"" + fifo + "\": it is not a regular file"),
              std::string::npos);
    EXPECT_NE(message(folder_, 100).find("it is a folder"), std::string::npos);
    const std::string big = write("big.txt", std::string(101, 'x'));
    EXPECT_NE(message(big, 100).find("it is too large"), std::string::npos);
    EXPECT_NE(message(folder_ + "/none", 100).find("No such file or directory"), std::string::npos);
    // The limit itself is allowed: 101 bytes pass at 101 and fail at 100.
    EXPECT_EQ(message(big, 101), "opened");
}

} // namespace
} // namespace pelarn
