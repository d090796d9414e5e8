#include "util/warnings.h"

#include <algorithm>
#include <iostream>
#include <mutex>
#include <utility>

namespace pelarn {

namespace {

// Warnings can come from a loading thread's callees; the receiver is swapped rarely.
std::mutex& warning_mutex()
{
    static std::mutex m;
    return m;
}

warning_receiver& installed_warning_receiver()
{
    static warning_receiver r;
    return r;
}

} // namespace

void warn(const std::string& text)
{
    warning_receiver copy;
    {
        const std::lock_guard<std::mutex> lock(warning_mutex());
        // A warning of several lines (an exchange file's slots, one line each) reads
        // as that many warnings on standard error, each line a warning of its own.
        std::string lines;
        for (std::size_t start = 0; start <= text.size();) {
            const std::size_t end = std::min(text.find('\n', start), text.size());
            lines.append("warning: ").append(text, start, end - start).push_back('\n');
            start = end + 1;
        }
        std::cerr << lines << std::flush;
        copy = installed_warning_receiver();
    }
    if (copy) copy(text);
}

void set_warning_receiver(warning_receiver r)
{
    const std::lock_guard<std::mutex> lock(warning_mutex());
    installed_warning_receiver() = std::move(r);
}

} // namespace pelarn
