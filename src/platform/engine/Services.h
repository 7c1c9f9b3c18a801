#pragma once
// The platform services chosen at start: the settings store, the device clock, the social
// network and advertising SDKs and the game's settings. Tests install doubles.

#include <functional>
#include <memory>

#include "platform/json/Json.h"
#include "platform/store/SettingsStore.h"
#include "platform/time/DateTime.h"

class ISocialSdk;
class IAdsSdk;
class IPurchaseSdk;

class Services {
public:
    static ISettingsStore& store();
    static void SetStore(std::shared_ptr<ISettingsStore> store);
    static bool hasStore();

    static const IClock& clock();
    static void SetClock(std::shared_ptr<IClock> clock);

    static ISocialSdk& social();
    static void SetSocial(std::shared_ptr<ISocialSdk> sdk);

    // The local stand-in from the "ads" settings unless one was installed.
    static IAdsSdk& ads();
    static void SetAds(std::shared_ptr<IAdsSdk> sdk);

    // The local store stand-in from the "purchases" settings unless one was installed.
    static IPurchaseSdk& purchases();
    static void SetPurchases(std::shared_ptr<IPurchaseSdk> sdk);

    // Merged settings: assets/config/game.json with --config on top.
    static const Json& config();
    static void SetConfig(Json config);
    // A setting by dotted path ("headless.loginOffer"), or the fallback.
    static Json Setting(const std::string& path, Json fallback);

    // Drops every installed service (between tests).
    static void Reset();
};
