#pragma once
// The built-in player. It plays the real game through the inputs a person has: it tilts the
// stick and taps the buttons where they are drawn, through the input queue the window's
// events go through. It boots, answers dialogs, plays the
// tutorial, starts runs from the menu, stands still to let the spells fly, steps away from
// what would hurt it, picks skills, takes the revive it can afford and walks through doors.

#include <functional>
#include <random>
#include <string>
#include <vector>

#include "app/AutoplayBotFinger.h"
#include "app/AutoplayHub.h"
#include "app/AutoplayTalk.h"
#include "platform/engine/Engine.h"
#include "platform/json/Json.h"

class Entity;
class Button;

struct BotSettings {
    std::string loginOffer = "No";  // how to answer the boot's login offer
    bool continueSavedRuns = false;
    bool reviveWithVideo = true;
    // A player looks, then moves: the stick is re-decided this often and held in between.
    float reactionSeconds = 0.25f;
    int runs = 0;  // stop after this many finished runs (0: never)
    static BotSettings FromConfig(const Json& bot);
};

class AutoplayBot : public EngineSystem {
public:
    // `onRunFinished` receives one JSON line per finished run.
    AutoplayBot(BotSettings settings, uint32_t seed,
                std::function<void(const Json&)> onRunFinished);

    void AfterUpdate() override;
    int finishedRuns() const { return finishedRuns_; }

private:
    void HandleDialogs();
    void PlayMenu();
    void PlayRoom();
    bool AnswerRunScreens();
    void Steer(Entity& hero);
    // Which way to step from shots, lob landings, crowding bodies and lit tells (zero if none).
    Vector3 ThreatAway(Vector3 heroPosition) const;
    // The nearest enemy when something solid stands between it and the hero.
    Entity* BlockedTarget(Vector3 heroPosition, const std::vector<Entity*>& enemies) const;
    void WalkTo(Entity& hero, Vector3 target);
    void Push(float h, float v);
    Entity* Hero();
    void TrackRun();
    bool Press(const std::string& path);
    bool PressLabel(Entity* root, const std::string& label);
    bool Tap(Button* button);

    BotSettings settings_;
    std::mt19937 rng_;
    std::function<void(const Json&)> onRunFinished_;
    int finishedRuns_ = 0;
    bool inRun_ = false;
    bool runReported_ = false;
    size_t skillsSeen_ = 0;  // of the hero's gained skills, already named in the log
    int framesSinceAction_ = 0;
    int skillsOpenFrames_ = 0;   // how long the level-up choice has been in front of the bot
    int endScreenFrames_ = 0;    // ...and the run's end screen
    int reviveOfferFrames_ = 0;  // ...and the offer to revive
    Vector3 lastPosition_;
    float stuckSeconds_ = 0;
    Vector3 detour_;
    float detourSeconds_ = 0;
    float sinceDecision_ = 0;
    float heldH_ = 0, heldV_ = 0;
    BotFinger finger_;
    AutoplayTalk talk_;
    AutoplayHub hub_;  // spending between runs
    // Held for the scene rather than looked for every frame; looked for again once gone.
    Ref<Entity> hero_;
    Ref<Component> stick_;
};
