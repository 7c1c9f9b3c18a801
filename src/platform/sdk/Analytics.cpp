/*
 * Keeps analytics events and named timers in one process-wide state that the static methods share.
 * The Add methods turn their arguments into a JSON record and put it in a single event list, which
 * events() hands out by reference. Only progression events depend on Initialize(); the other kinds
 * are kept without it. Timers have nothing to do with the events: a key is started, paused and
 * resumed, and StopTimer returns its total and forgets it.
 */
#include "platform/sdk/Analytics.h"

#include <cmath>
#include <map>

#include "platform/engine/Engine.h"
#include "platform/engine/RecentRecords.h"

namespace {
// The total is `counted` plus, while running, the time since `since`. Started at 10 s, paused at
// 14, resumed at 20 and stopped at 21.5, a timer gives 4 + 1.5 = 5.5 s, returned as 5500 ms.
struct Timer {
    double counted = 0;  // seconds, up to the last pause
    double since = 0;    // start of the running stretch
    bool running = false;
};
struct State {
    std::vector<AnalyticsEvent> events;
    std::map<std::string, Timer> timers;
    std::string customId;
    bool initialized = false;
};
State& S() {
    static State s;
    return s;
}
double Now() {
    Engine* e = Engine::Current();
    return e ? e->time().realtimeSinceStartup : 0;
}
}  // namespace

void Analytics::AddAdEvent(AdAction action, AdType type, const std::string& adSdkName,
                           const std::string& adPlacement, int64_t durationMs) {
    Json f = {{"action", EnumName(action)},
              {"type", EnumName(type)},
              {"sdk", adSdkName},
              {"placement", adPlacement}};
    if (durationMs >= 0) f["durationMs"] = durationMs;
    PushRecent(S().events, AnalyticsEvent{"ad", std::move(f)});
}

void Analytics::AddProgressionEvent(ProgressionStatus status, const std::string& progression) {
    if (!S().initialized) return;
    PushRecent(S().events,
               AnalyticsEvent{"progression",
                              {{"status", EnumName(status)}, {"progression", progression}}});
}

void Analytics::SetCustomId(const std::string& id) {
    S().customId = id;
}

void Analytics::Initialize() {
    S().initialized = true;
}

bool Analytics::isInitialized() {
    return S().initialized;
}

const std::string& Analytics::customId() {
    return S().customId;
}

void Analytics::AddResourceEvent(FlowType flow, const std::string& currency, double amount,
                                 const std::string& itemType, const std::string& itemId) {
    S().events.push_back({"resource",
                          {{"flow", flow == FlowType::Source ? "source" : "sink"},
                           {"currency", currency},
                           {"amount", amount},
                           {"itemType", itemType},
                           {"itemId", itemId}}});
}

void Analytics::AddBusinessEvent(const std::string& currency, int amount,
                                 const std::string& itemType, const std::string& itemId,
                                 const std::string& cartType, const std::string& receipt) {
    S().events.push_back({"business",
                          {{"currency", currency},
                           {"amount", amount},
                           {"itemType", itemType},
                           {"itemId", itemId},
                           {"cartType", cartType},
                           {"receipt", receipt}}});
}

void Analytics::StartTimer(const std::string& key) {
    // Starting a key that already exists replaces its timer, so the time counted before is lost.
    S().timers[key] = Timer{0, Now(), true};
}

void Analytics::PauseTimer(const std::string& key) {
    auto it = S().timers.find(key);
    // A second pause must not add the same stretch again.
    if (it == S().timers.end() || !it->second.running) return;
    it->second.counted += Now() - it->second.since;
    it->second.running = false;
}

void Analytics::ResumeTimer(const std::string& key) {
    auto it = S().timers.find(key);
    // Resuming a running timer would move `since` forward and lose the current stretch.
    if (it == S().timers.end() || it->second.running) return;
    it->second.since = Now();
    it->second.running = true;
}

int64_t Analytics::StopTimer(const std::string& key) {
    auto it = S().timers.find(key);
    if (it == S().timers.end()) return 0;
    // Copied because the erase destroys the map's own entry.
    Timer t = it->second;
    S().timers.erase(it);
    double seconds = t.counted + (t.running ? Now() - t.since : 0);
    return static_cast<int64_t>(std::llround(seconds * 1000));
}

const std::vector<AnalyticsEvent>& Analytics::events() {
    return S().events;
}

void Analytics::Clear() {
    // The custom id and the initialized flag are reset too, so progression events are dropped
    // until Initialize() runs again.
    S() = State{};
}
