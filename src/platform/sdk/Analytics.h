#pragma once
// The analytics SDK as the game uses it. For now the recent events are only kept in memory (a
// window, the bot or a test can read them); nothing is sent or written anywhere.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/json/Json.h"
#include "platform/json/Reflect.h"

enum class AdAction { Clicked, Show, FailedShow, RewardReceived, Request, Loaded };
VC_ENUM_NAMES(AdAction, "Clicked", "Show", "FailedShow", "RewardReceived", "Request", "Loaded");

enum class AdType { Video, RewardedVideo, Playable, Interstitial, OfferWall, Banner };
VC_ENUM_NAMES(AdType, "Video", "RewardedVideo", "Playable", "Interstitial", "OfferWall", "Banner");

enum class ProgressionStatus { Undefined, Start, Complete, Fail };
VC_ENUM_NAMES(ProgressionStatus, "Undefined", "Start", "Complete", "Fail");

struct AnalyticsEvent {
    std::string category;  // "ad", ...
    Json fields;
};

class Analytics {
public:
    // An ad event; `durationMs` < 0 leaves the duration out.
    static void AddAdEvent(AdAction action, AdType type, const std::string& adSdkName,
                           const std::string& adPlacement, int64_t durationMs = -1);

    // A progression event ("world0" started, failed, ...); kept only once Initialize() ran,
    // which the game does for logged-in players.
    static void AddProgressionEvent(ProgressionStatus status, const std::string& progression);
    static void SetCustomId(const std::string& id);
    static void Initialize();
    static bool isInitialized();
    static const std::string& customId();
    // A currency gained (source) or spent (sink).
    enum class FlowType { Source, Sink };
    static void AddResourceEvent(FlowType flow, const std::string& currency, double amount,
                                 const std::string& itemType, const std::string& itemId);
    // A real-money purchase as the store reported it.
    static void AddBusinessEvent(const std::string& currency, int amount,
                                 const std::string& itemType, const std::string& itemId,
                                 const std::string& cartType, const std::string& receipt);

    // Named timers in real time since start; a paused timer does not count.
    static void StartTimer(const std::string& key);
    static void PauseTimer(const std::string& key);
    static void ResumeTimer(const std::string& key);
    // Milliseconds counted, and the timer is gone; 0 for a timer never started.
    static int64_t StopTimer(const std::string& key);

    static const std::vector<AnalyticsEvent>& events();
    // Forgets every event and timer (between tests).
    static void Clear();
};
