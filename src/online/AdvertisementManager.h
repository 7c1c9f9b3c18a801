#pragma once
// The advertising client: initialises the ad SDK, shows rewarded videos and reports whether
// they were watched to the end, shows interstitials and the banner, and tells analytics.
// One instance, kept across scene loads.

#include <functional>
#include <string>

#include "platform/engine/Api.h"
#include "platform/sdk/AdsSdk.h"

class AdvertisementManager : public Component, public IAdsListener {
public:
    static AdvertisementManager* instance;

    std::string gameID;  // setting "ads.gameId"
    static constexpr const char* rewardedVideoPlacementID = "rewardedVideo";
    static constexpr const char* bannerAdPlacementID = "bannerPlacement";
    bool isTestMode = false;
    std::function<void(bool)> rewardedVideoCallback;

    void Awake() override;
    void Start() override;
    void OnDestroy() override;
    void OnApplicationPause(bool pause) override;

    // The callback is told once: true only when the video was watched to the end.
    void DoShowRewardedVideo(std::function<void(bool)> callback);
    void DoShowInterstitialAd();
    void DoShowBannerAd(BannerPosition targetPosition);
    void DoHideBannerAd();

    // SDK notifications.
    void OnAdsReady(const std::string& placementId) override;
    void OnAdsDidError(const std::string& message) override;
    void OnAdsDidStart(const std::string& placementId) override;
    void OnAdsDidFinish(const std::string& placementId, ShowResult result) override;

private:
    std::string networkName_;
    bool listening_ = false;
};
