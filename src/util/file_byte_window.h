// Random access to the bytes of a picture file held in memory, for the readers that
// walk its headers and chunks before any decoder sees it: each read is bounded by the
// bytes there are, whatever offset or length the file names.
#pragma once
#include <algorithm>
#include <cstdint>
#include <string_view>

namespace pelarn {

class file_byte_window {
public:
    explicit file_byte_window(std::string_view bytes) : bytes_(bytes) {}

    std::uint64_t size() const { return bytes_.size(); }

    // `n` bytes from `at`; false when the file ends before them.
    bool read(std::uint64_t at, unsigned char* out, std::size_t n) const
    {
        // Without adding to `at`: an offset a file names may be near 2^64.
        if (at > bytes_.size() || n > bytes_.size() - at) return false;
        std::copy_n(bytes_.data() + at, n, reinterpret_cast<char*>(out));
        return true;
    }

    // The `n` bytes from `at` as they lie, without a copy; false when the file ends
    // before them.
    bool view(std::uint64_t at, std::uint64_t n, std::string_view& out) const
    {
        if (at > bytes_.size() || n > bytes_.size() - at) return false;
        out = bytes_.substr(static_cast<std::size_t>(at), static_cast<std::size_t>(n));
        return true;
    }

    // The byte at `at`; -1 past the end.
    int byte(std::uint64_t at) const { return at < bytes_.size() ? static_cast<unsigned char>(bytes_[at]) : -1; }

private:
    std::string_view bytes_;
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
