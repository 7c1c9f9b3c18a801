#pragma once
// An ordered list of handlers called together. Adding keeps the earlier ones; assigning
// replaces them all.

#include <functional>
#include <utility>
#include <vector>

template <class... Args>
class HandlerList {
public:
    using Handler = std::function<void(Args...)>;

    HandlerList& operator+=(Handler h) {
        if (h) handlers_.push_back(std::move(h));
        return *this;
    }
    HandlerList& operator=(Handler h) {
        handlers_.clear();
        return *this += std::move(h);
    }
    // Runs the handlers present when the call began, even if one of them changes the list.
    void operator()(Args... args) const {
        auto running = handlers_;
        for (const auto& h : running)
            h(args...);
    }
    size_t size() const { return handlers_.size(); }
    bool empty() const { return handlers_.empty(); }

private:
    std::vector<Handler> handlers_;
};
