// Keeps the connections an object made to other objects' signals and cuts them when
// the object dies, so no signal calls into a dead listener.
#pragma once
#include <stdexcept>
#include <vector>

#include <boost/signals2/connection.hpp>

#include "util/error.h"

namespace pelarn {

class disconnector {
public:
    disconnector() = default;
    disconnector(const disconnector&) = delete;
    disconnector& operator=(const disconnector&) = delete;
    ~disconnector() { disconnect_all(); }

    void add(const boost::signals2::connection& c)
    {
        for (const auto& held : connections_) {
            if (held == c) PELARN_THROW(std::logic_error, "already added connection");
        }
        connections_.push_back(c);
    }

    void disconnect_all()
    {
        for (auto& c : connections_) c.disconnect();
        connections_.clear();
    }

    std::size_t size() const { return connections_.size(); }

private:
    std::vector<boost::signals2::connection> connections_;
};

} // namespace pelarn
