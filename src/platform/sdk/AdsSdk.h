#pragma once
// The advertising SDK as the game uses it: rewarded video, interstitial and banner placements,
// and a listener told when an ad starts, finishes, becomes ready or fails.
//
// The local stand-in answers from settings:
//   "ads": {"gameId": "...", "rewardedAnswer": "finished" | "skipped" | "failed" | "notready",
//           "videoSeconds": 3}
// A shown video "plays" for videoSeconds of unscaled time; "started" and then "finished" are
// delivered on the main thread in later frames, as the real SDK does.

#include <memory>
#include <string>
#include <vector>

#include "platform/json/Json.h"
#include "platform/json/Reflect.h"

enum class ShowResult { Failed = 0, Skipped = 1, Finished = 2 };
VC_ENUM_NAMES(ShowResult, "Failed", "Skipped", "Finished");

enum class BannerPosition {
    TopLeft,
    TopCenter,
    TopRight,
    Center,
    BottomLeft,
    BottomCenter,
    BottomRight
};
VC_ENUM_NAMES(BannerPosition, "TopLeft", "TopCenter", "TopRight", "Center", "BottomLeft",
              "BottomCenter", "BottomRight");

class IAdsListener {
public:
    virtual ~IAdsListener() = default;
    virtual void OnAdsReady(const std::string& placementId) = 0;
    virtual void OnAdsDidError(const std::string& message) = 0;
    virtual void OnAdsDidStart(const std::string& placementId) = 0;
    virtual void OnAdsDidFinish(const std::string& placementId, ShowResult result) = 0;
};

class IAdsSdk {
public:
    virtual ~IAdsSdk() = default;
    virtual void Initialize(const std::string& gameId, bool testMode) = 0;
    virtual bool IsInitialized() const = 0;
    // A listener must be removed before it dies.
    virtual void AddListener(IAdsListener* listener) = 0;
    virtual void RemoveListener(IAdsListener* listener) = 0;
    // An empty placement means the SDK's default (interstitial) placement.
    virtual bool IsReady(const std::string& placementId = {}) const = 0;
    virtual void Show(const std::string& placementId = {}) = 0;
    virtual void ShowBanner(const std::string& placementId) = 0;
    virtual void SetBannerPosition(BannerPosition position) = 0;
    // Hidden banners stay loaded unless destroyed.
    virtual void HideBanner(bool destroy = false) = 0;
};

class LocalAdsSdk : public IAdsSdk {
public:
    static constexpr const char* kDefaultPlacement = "video";

    explicit LocalAdsSdk(const Json& settings);
    ~LocalAdsSdk() override;

    void Initialize(const std::string& gameId, bool testMode) override;
    bool IsInitialized() const override;
    void AddListener(IAdsListener* listener) override;
    void RemoveListener(IAdsListener* listener) override;
    bool IsReady(const std::string& placementId = {}) const override;
    void Show(const std::string& placementId = {}) override;
    void ShowBanner(const std::string& placementId) override;
    void SetBannerPosition(BannerPosition position) override;
    void HideBanner(bool destroy = false) override;

    // What a window draws over the game while a video plays.
    bool isShowing() const;
    const std::string& showingPlacement() const;
    float videoSecondsLeft() const;
    float videoSecondsTotal() const;

    bool bannerShown() const;
    // Every call the game made, in order ("Initialize vialcaster-local test", "Show
    // rewardedVideo", "ShowBanner bannerPlacement", "SetBannerPosition BottomCenter", ...).
    const std::vector<std::string>& calls() const;

    struct Core;

private:
    std::shared_ptr<Core> core_;
};
