/*
 * Shows rewarded videos, interstitials and the banner through the shared ad SDK and passes the
 * outcome of a rewarded video to whoever asked for it. Awake settles which instance stays and
 * reads the settings; Start then registers it as a listener and initialises the SDK.
 * DoShowRewardedVideo stores one callback, and OnAdsDidFinish later takes it out and answers it.
 * An analytics timer runs from OnAdsDidStart to OnAdsDidFinish and is held while the application
 * is paused.
 */
#include "online/AdvertisementManager.h"

#include <utility>

#include "platform/engine/Services.h"
#include "platform/sdk/Analytics.h"

AdvertisementManager* AdvertisementManager::instance = nullptr;

namespace {
// A setting of another type, such as a number, gives the fallback, because get<std::string>() on
// it would throw.
std::string TextSetting(const std::string& path, const std::string& fallback) {
    Json v = Services::Setting(path, fallback);
    return v.is_string() ? v.get<std::string>() : fallback;
}
}  // namespace

void AdvertisementManager::Awake() {
    if (instance && instance != this) {
        Destroy(&entity());
        return;
    }
    instance = this;
    engine().DontDestroyOnLoad(&entity());
    gameID = TextSetting("ads.gameId", "");
    networkName_ = TextSetting("ads.networkName", "local");
}

void AdvertisementManager::Start() {
    if (instance != this) return;  // a duplicate on its way out must not touch the SDK
    IAdsSdk& sdk = Services::ads();
    // Registered before Initialize, so notifications raised while the SDK starts up already reach
    // this object.
    sdk.AddListener(this);
    listening_ = true;
    sdk.Initialize(gameID, isTestMode);
}

void AdvertisementManager::OnDestroy() {
    // listening_ is still false for a duplicate destroyed in Awake, so its end leaves the SDK's
    // listeners alone.
    if (listening_) Services::ads().RemoveListener(this);
    listening_ = false;
    if (instance == this) instance = nullptr;
}

void AdvertisementManager::OnApplicationPause(bool pause) {
    if (pause)
        Analytics::PauseTimer(rewardedVideoPlacementID);
    else
        Analytics::ResumeTimer(rewardedVideoPlacementID);
}

void AdvertisementManager::DoShowRewardedVideo(std::function<void(bool)> callback) {
    IAdsSdk& sdk = Services::ads();
    if (sdk.IsReady(rewardedVideoPlacementID)) {
        // Stored before Show, so the finish notification finds the callback however soon it comes.
        rewardedVideoCallback = std::move(callback);
        sdk.Show(rewardedVideoPlacementID);
        return;
    }
    Log::Info("Rewarded video is not ready at the moment! Please try again later!");
    Analytics::AddAdEvent(AdAction::FailedShow, AdType::RewardedVideo, networkName_,
                          rewardedVideoPlacementID);
    // A caller refused here must not take the place of one whose video is still playing.
    if (callback) callback(false);
}

void AdvertisementManager::DoShowInterstitialAd() {
    IAdsSdk& sdk = Services::ads();
    if (sdk.IsReady()) {
        sdk.Show();
        return;
    }
    Log::Info("Interstitial ad not ready at the moment! Please try again later!");
    Analytics::AddAdEvent(AdAction::FailedShow, AdType::Interstitial, networkName_,
                          rewardedVideoPlacementID);
}

void AdvertisementManager::DoShowBannerAd(BannerPosition targetPosition) {
    IAdsSdk& sdk = Services::ads();
    sdk.ShowBanner(bannerAdPlacementID);
    sdk.SetBannerPosition(targetPosition);
}

void AdvertisementManager::DoHideBannerAd() {
    Services::ads().HideBanner(false);
}

// Nothing waits for this notice: readiness is asked for with IsReady at the moment of showing.
void AdvertisementManager::OnAdsReady(const std::string&) {}

void AdvertisementManager::OnAdsDidError(const std::string&) {}

void AdvertisementManager::OnAdsDidStart(const std::string&) {
    Analytics::StartTimer(rewardedVideoPlacementID);
}

void AdvertisementManager::OnAdsDidFinish(const std::string&, ShowResult result) {
    // Taken, not copied: a later finish (an interstitial, say) must not pay the same caller
    // a second time.
    auto callback = std::exchange(rewardedVideoCallback, nullptr);
    if (!callback) Log::Warning("rewardedVideoCallback is null??");
    // StopTimer ends the timing begun in OnAdsDidStart, and its result goes out with the event.
    Analytics::AddAdEvent(AdAction::Show, AdType::RewardedVideo, networkName_,
                          rewardedVideoPlacementID, Analytics::StopTimer(rewardedVideoPlacementID));
    switch (result) {
        case ShowResult::Failed:
            Log::Warning("The ad did not finish due to an error.");
            if (callback) callback(false);
            break;
        // Skipped and Failed both answer false, so a video broken off early earns nothing.
        case ShowResult::Skipped:
            if (callback) callback(false);
            break;
        case ShowResult::Finished:
            Analytics::AddAdEvent(AdAction::RewardReceived, AdType::RewardedVideo, networkName_,
                                  rewardedVideoPlacementID);
            if (callback) callback(true);
            break;
    }
}

VC_REGISTER_COMPONENT(AdvertisementManager) {
    return ComponentDef<AdvertisementManager>("AdvertisementManager")
        .Field("isTestMode", &AdvertisementManager::isTestMode)
        .Op("DoShowInterstitialAd", &AdvertisementManager::DoShowInterstitialAd)
        .Op("DoHideBannerAd", &AdvertisementManager::DoHideBannerAd);
}
