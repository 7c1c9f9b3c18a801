#include "platform/sdk/AdsSdk.h"

#include <algorithm>
#include <functional>

#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/engine/RecentRecords.h"

// Held by shared_ptr so that callbacks still waiting in the engine can keep a weak reference and
// find out whether the SDK is gone.
struct LocalAdsSdk::Core {
    std::string answer = "finished";
    float videoSeconds = 3;
    bool initialized = false;
    bool ready = false;
    std::vector<IAdsListener*> listeners;
    bool showing = false;
    std::string showingPlacement;
    double endsAt = 0;
    bool bannerShown = false;
    std::vector<std::string> calls;

    // Calls every listener still registered when its turn comes: a listener may remove
    // another (or itself) from inside a notification.
    void Notify(const std::function<void(IAdsListener&)>& fn) {
        // Iterating over a copy keeps the loop valid when a listener changes the list. One added
        // during a notification first hears the next one.
        auto snapshot = listeners;
        for (IAdsListener* l : snapshot)
            if (std::find(listeners.begin(), listeners.end(), l) != listeners.end()) fn(*l);
    }
};

namespace {
double Now() {
    Engine* e = Engine::Current();
    return e ? e->time().unscaledTime : 0;
}

// Runs on the main thread in a later frame, like a real SDK notification. The SDK may be
// replaced or dropped meanwhile; then nothing is delivered.
void Later(const std::weak_ptr<LocalAdsSdk::Core>& weak, float delay,
           std::function<void(LocalAdsSdk::Core&)> fn) {
    // Locking keeps the core alive until fn returns, even if a listener drops the SDK meanwhile.
    auto run = [weak, fn] {
        if (auto core = weak.lock()) fn(*core);
    };
    // With no engine there is nothing to post to, so the callback runs at once and the delay is
    // ignored.
    if (Engine* e = Engine::Current())
        e->Post(run, delay);
    else
        run();
}

ShowResult ResultFor(const std::string& answer) {
    if (answer == "skipped") return ShowResult::Skipped;
    if (answer == "failed") return ShowResult::Failed;
    return ShowResult::Finished;
}
}  // namespace

LocalAdsSdk::LocalAdsSdk(const Json& s) : core_(std::make_shared<Core>()) {
    if (s.is_object()) {
        if (s.contains("rewardedAnswer") && s["rewardedAnswer"].is_string())
            core_->answer = s["rewardedAnswer"].get<std::string>();
        // A negative length counts as 0.
        if (s.contains("videoSeconds") && s["videoSeconds"].is_number())
            core_->videoSeconds = std::max(0.0f, s["videoSeconds"].get<float>());
    }
    const std::string& a = core_->answer;
    if (a != "finished" && a != "skipped" && a != "failed" && a != "notready") {
        Log::Warning("ads.rewardedAnswer '" + a +
                     "' is not supported by the local ad service; using \"finished\"");
        core_->answer = "finished";
    }
}

LocalAdsSdk::~LocalAdsSdk() = default;

void LocalAdsSdk::Initialize(const std::string& gameId, bool testMode) {
    PushRecent(core_->calls, "Initialize " + gameId + (testMode ? " test" : ""));
    if (core_->initialized) return;
    core_->initialized = true;
    // With "notready" the service counts as initialized but never becomes ready, so each Show ends
    // in an error and a Failed result.
    if (core_->answer == "notready") return;
    Later(core_, 0, [](Core& c) {
        c.ready = true;
        c.Notify([](IAdsListener& l) { l.OnAdsReady(kDefaultPlacement); });
    });
}

bool LocalAdsSdk::IsInitialized() const {
    return core_->initialized;
}

void LocalAdsSdk::AddListener(IAdsListener* listener) {
    auto& ls = core_->listeners;
    // Null and repeated listeners are ignored, so nobody is notified twice.
    if (listener && std::find(ls.begin(), ls.end(), listener) == ls.end()) ls.push_back(listener);
}

void LocalAdsSdk::RemoveListener(IAdsListener* listener) {
    std::erase(core_->listeners, listener);
}

bool LocalAdsSdk::IsReady(const std::string&) const {
    // One video at a time; the next one "loads" when the current one ends.
    return core_->initialized && core_->ready && !core_->showing;
}

void LocalAdsSdk::Show(const std::string& placementId) {
    std::string placement = placementId.empty() ? kDefaultPlacement : placementId;
    PushRecent(core_->calls, "Show " + placement);
    if (!IsReady(placement)) {
        // A refused Show still reports a finish, after the error, so a caller waiting for
        // OnAdsDidFinish isn't left hanging.
        Later(core_, 0, [placement](Core& c) {
            c.Notify([&](IAdsListener& l) {
                l.OnAdsDidError("placement " + placement + " is not ready");
                l.OnAdsDidFinish(placement, ShowResult::Failed);
            });
        });
        return;
    }
    // Set at once, not in the callback, so a second Show in the same frame is refused.
    core_->showing = true;
    core_->showingPlacement = placement;
    // Used only for the countdown; the posted callback below is what ends the video. Shown at 10 s
    // with 3 s of video, it reads 1.5 left at 11.5 s.
    core_->endsAt = Now() + core_->videoSeconds;
    Later(core_, 0,
          [placement](Core& c) { c.Notify([&](IAdsListener& l) { l.OnAdsDidStart(placement); }); });
    ShowResult result = ResultFor(core_->answer);
    Later(core_, core_->videoSeconds, [placement, result](Core& c) {
        // State is cleared before listeners are told, so one of them may call Show again from
        // OnAdsDidFinish.
        c.showing = false;
        c.showingPlacement.clear();
        c.Notify([&](IAdsListener& l) { l.OnAdsDidFinish(placement, result); });
    });
}

void LocalAdsSdk::ShowBanner(const std::string& placementId) {
    PushRecent(core_->calls, "ShowBanner " + placementId);
    // Before Initialize the request is recorded but no banner appears, and it isn't shown later by
    // itself.
    core_->bannerShown = core_->initialized;
}

void LocalAdsSdk::SetBannerPosition(BannerPosition position) {
    PushRecent(core_->calls, std::string("SetBannerPosition ") + EnumName(position));
}

void LocalAdsSdk::HideBanner(bool destroy) {
    PushRecent(core_->calls, destroy ? "HideBanner destroy" : "HideBanner");
    core_->bannerShown = false;
}

bool LocalAdsSdk::isShowing() const {
    return core_->showing;
}

const std::string& LocalAdsSdk::showingPlacement() const {
    return core_->showingPlacement;
}

float LocalAdsSdk::videoSecondsLeft() const {
    if (!core_->showing) return 0;
    // The end time can pass shortly before the finish callback runs, so the remainder is held at
    // 0.
    return static_cast<float>(std::max(0.0, core_->endsAt - Now()));
}

float LocalAdsSdk::videoSecondsTotal() const {
    return core_->videoSeconds;
}

bool LocalAdsSdk::bannerShown() const {
    return core_->bannerShown;
}

const std::vector<std::string>& LocalAdsSdk::calls() const {
    return core_->calls;
}
