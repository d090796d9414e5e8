// Random access to a file through a window of its bytes, for the readers that walk
// a picture file's headers and chunks before any decoder sees it: a walk over many
// small pieces (a JPEG padded with thousands of segments, a GIF of thousands of
// sub-blocks) reads the file in large blocks rather than a few bytes at a time.
#pragma once
#include <algorithm>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

namespace pelarn {

class file_byte_window {
public:
    explicit file_byte_window(const std::string& path) : in_(path, std::ios::binary)
    {
        in_.seekg(0, std::ios::end);
        const std::streamoff end = in_.tellg();
        size_ = end > 0 ? static_cast<std::uint64_t>(end) : 0;
    }

    // The file's length when it was opened.
    std::uint64_t size() const { return size_; }

    // `n` bytes from `at`; false when the file ends before them.
    bool read(std::uint64_t at, unsigned char* out, std::size_t n)
    {
        if (n > window_size) return read_direct(at, out, n);
        if (!in_window(at, n)) fill(at);
        if (!in_window(at, n)) return false;
        std::copy_n(window_.data() + (at - start_), n, out);
        return true;
    }

    // The byte at `at`; -1 past the end.
    int byte(std::uint64_t at)
    {
        unsigned char b = 0;
        return read(at, &b, 1) ? b : -1;
    }

private:
    static constexpr std::size_t window_size = 64 * 1024;

    // Without adding to `at`: an offset a file names may be near 2^64.
    bool in_window(std::uint64_t at, std::size_t n) const
    {
        return at >= start_ && at - start_ <= window_.size() && n <= window_.size() - (at - start_);
    }

    void fill(std::uint64_t at)
    {
        window_.resize(window_size);
        start_ = at;
        in_.clear();
        in_.seekg(static_cast<std::streamoff>(at));
        in_.read(reinterpret_cast<char*>(window_.data()), static_cast<std::streamsize>(window_size));
        window_.resize(in_ ? window_size : static_cast<std::size_t>(std::max<std::streamsize>(in_.gcount(), 0)));
    }

    bool read_direct(std::uint64_t at, unsigned char* out, std::size_t n)
    {
        in_.clear();
        in_.seekg(static_cast<std::streamoff>(at));
        return static_cast<bool>(in_.read(reinterpret_cast<char*>(out), static_cast<std::streamsize>(n)));
    }

    std::ifstream in_;
    std::uint64_t size_ = 0;
    std::vector<unsigned char> window_;
    std::uint64_t start_ = 0;
};

inline std::uint64_t big_endian(const unsigned char* p, int bytes)
{
    std::uint64_t v = 0;
    for (int i = 0; i < bytes; ++i) v = (v << 8) | p[i];
    return v;
}

inline std::uint64_t little_endian(const unsigned char* p, int bytes)
{
    std::uint64_t v = 0;
    for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | p[i];
    return v;
}

} // namespace pelarn
