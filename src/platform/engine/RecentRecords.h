#pragma once
// Records the platform keeps of what the game asked for (sounds played, effects, analytics
// events, ad calls) are read by tests, the bot and a window's debug views, and must not grow
// through a long session. Each list keeps its newest entries: when it reaches its cap the
// older half is dropped at once, so adding stays cheap and at least half the cap remains.

#include <cstddef>
#include <utility>
#include <vector>

inline constexpr std::size_t kRecentRecordsKept = 1024;

template <class T, class U>
void PushRecent(std::vector<T>& list, U&& item, std::size_t cap = kRecentRecordsKept) {
    if (cap > 0 && list.size() >= cap)
        list.erase(list.begin(), list.begin() + static_cast<std::ptrdiff_t>(list.size() - cap / 2));
    list.push_back(std::forward<U>(item));
}
