/*
 * Keeps one process-wide set of platform services behind static accessors. A getter whose service
 * was not installed makes a local default on first use and keeps it, while a setter swaps in the
 * caller's object; after a null is set, the next getter builds the default again. The accessors
 * share the one State returned by S().
 */
#include "platform/engine/Services.h"

#include "platform/sdk/AdsSdk.h"
#include "platform/sdk/PurchaseSdk.h"
#include "platform/sdk/SocialSdk.h"

namespace {
struct State {
    std::shared_ptr<ISettingsStore> store;
    std::shared_ptr<IClock> clock;
    std::shared_ptr<ISocialSdk> social;
    std::shared_ptr<IAdsSdk> ads;
    std::shared_ptr<IPurchaseSdk> purchases;
    Json config = Json::object();
};
State& S() {
    static State s;
    return s;
}
}  // namespace

ISettingsStore& Services::store() {
    if (!S().store) S().store = MakeMemorySettingsStore();
    return *S().store;
}
void Services::SetStore(std::shared_ptr<ISettingsStore> store) {
    S().store = std::move(store);
}
bool Services::hasStore() {
    return static_cast<bool>(S().store);
}

const IClock& Services::clock() {
    if (!S().clock) S().clock = std::make_shared<SystemClock>();
    return *S().clock;
}
void Services::SetClock(std::shared_ptr<IClock> clock) {
    S().clock = std::move(clock);
}

ISocialSdk& Services::social() {
    if (!S().social) S().social = std::make_shared<LocalSocialSdk>(Json::object());
    return *S().social;
}
void Services::SetSocial(std::shared_ptr<ISocialSdk> sdk) {
    S().social = std::move(sdk);
}

IAdsSdk& Services::ads() {
    // The settings are read when the default is made, so SetConfig has to come before the first
    // call; a later SetConfig does not rebuild it.
    if (!S().ads) S().ads = std::make_shared<LocalAdsSdk>(Setting("ads", Json::object()));
    return *S().ads;
}
void Services::SetAds(std::shared_ptr<IAdsSdk> sdk) {
    S().ads = std::move(sdk);
}

IPurchaseSdk& Services::purchases() {
    if (!S().purchases)
        S().purchases = std::make_shared<LocalPurchaseSdk>(Setting("purchases", Json::object()));
    return *S().purchases;
}
void Services::SetPurchases(std::shared_ptr<IPurchaseSdk> sdk) {
    S().purchases = std::move(sdk);
}

const Json& Services::config() {
    return S().config;
}
void Services::SetConfig(Json config) {
    S().config = std::move(config);
}

// Walks down one object level per segment: "headless.loginOffer" looks up "headless", then, with
// start at 9, "loginOffer". A missing key or a non-object on the way gives the fallback, but a key
// holding null counts as found and is returned.
Json Services::Setting(const std::string& path, Json fallback) {
    const Json* cur = &S().config;
    size_t start = 0;
    while (start <= path.size()) {
        size_t dot = path.find('.', start);
        std::string key =
            path.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
        if (!cur->is_object() || !cur->contains(key)) return fallback;
        cur = &(*cur)[key];
        if (dot == std::string::npos) break;
        start = dot + 1;
    }
    return *cur;
}

void Services::Reset() {
    S() = State{};
}
