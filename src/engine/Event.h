#pragma once
// A multi-listener event: every listener runs, in the order added, each time the event is raised.
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

namespace engine {

template <typename... Args>
class Event {
public:
    using Listener = std::function<void(Args...)>;
    using ListenerId = std::uint64_t;

    ListenerId AddListener(Listener fn) {
        ListenerId id = ++nextId_;
        listeners_.push_back({id, std::move(fn)});
        return id;
    }
    void RemoveListener(ListenerId id) {
        for (auto& l : listeners_) {
            if (l.id == id) l.fn = nullptr;
        }
        if (raising_ == 0) Compact();
    }
    void RemoveAllListeners() {
        for (auto& l : listeners_) l.fn = nullptr;
        if (raising_ == 0) listeners_.clear();
    }
    std::size_t ListenerCount() const {
        std::size_t n = 0;
        for (auto& l : listeners_) n += l.fn ? 1 : 0;
        return n;
    }
    // Listeners added while raising run from the next raise on; removed ones stop at once.
    void Invoke(Args... args) {
        ++raising_;
        std::size_t count = listeners_.size();
        for (std::size_t i = 0; i < count && i < listeners_.size(); ++i) {
            if (listeners_[i].fn) {
                Listener fn = listeners_[i].fn;  // a listener may remove itself
                fn(args...);
            }
        }
        if (--raising_ == 0) Compact();
    }
    void operator()(Args... args) { Invoke(args...); }

private:
    struct Entry {
        ListenerId id;
        Listener fn;
    };
    void Compact() {
        std::erase_if(listeners_, [](const Entry& e) { return !e.fn; });
    }
    std::vector<Entry> listeners_;
    ListenerId nextId_ = 0;
    int raising_ = 0;
};

}  // namespace engine
