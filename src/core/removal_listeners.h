// One slot of the document's data-list signal for all the small objects of a kind
// that each watch for the removal of items they hold (a material's layer list, a
// layer's source). A slot of each would make every addition to the document, which
// an open makes once per item, call all of them: with many materials or layers,
// opening a document would grow with the square of its size. The shared slot passes
// on only changes that remove something, to the listeners living at that moment, in
// the order they began to listen.
#pragma once
#include <algorithm>
#include <cstdint>
#include <map>
#include <utility>
#include <vector>

#include "core/document.h"

namespace pelarn {

template <class Listener, void (Listener::*Handle)(const collection_changed_args<document_data*>&)>
class removal_listeners {
public:
    // Starts passing removals to `listener`; the key ends it.
    static std::uint64_t add(Listener* listener)
    {
        state& s = registry();
        const std::uint64_t key = s.next_key++;
        s.live.emplace(key, listener);
        return key;
    }

    static void remove(std::uint64_t key) { registry().live.erase(key); }

    // Connects the shared slot now, for listeners that begin to listen later but
    // must hear removals in their place among the document's other slots.
    static void connect() { registry(); }

private:
    struct state {
        std::map<std::uint64_t, Listener*> live;
        std::uint64_t next_key = 0;
    };

    // Never destroyed: listeners may outlive the statics of the process.
    static state& registry()
    {
        static state* const s = [] {
            auto* made = new state;
            document::instance().data_list_changed.connect(&dispatch);
            return made;
        }();
        return *s;
    }

    static void dispatch(const collection_changed_args<document_data*>& e)
    {
        const auto& changes = e.changes();
        if (std::none_of(changes.begin(), changes.end(), [](const auto& c) { return c.is_removal(); })) return;
        // A listener may end (or a new one begin) while another handles the change:
        // those living when it came are asked, each only while it still lives.
        state& s = registry();
        const std::vector<std::pair<std::uint64_t, Listener*>> living(s.live.begin(), s.live.end());
        for (const auto& [key, listener] : living) {
            const auto still = s.live.find(key);
            if (still != s.live.end() && still->second == listener) (listener->*Handle)(e);
        }
    }
};

} // namespace pelarn
