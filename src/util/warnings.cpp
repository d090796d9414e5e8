#include "util/warnings.h"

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
        std::cerr << "warning: " << text << std::endl;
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
