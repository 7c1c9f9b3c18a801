#pragma once
// What the bot does between runs, as a sensible player would: takes the camp's rewards when
// they are ready, spends buff points, wears the best piece of each slot, levels the worn pieces
// it can pay for and spends its gems on the cores (or gold) those levels need. It only taps the
// hub's buttons where they are drawn; each call decides the next tap.

#include <functional>

#include "core/PlayerData.h"
#include "platform/json/Json.h"

class Button;
class Entity;

class AutoplayHub {
public:
    // Taps a button where it is drawn; false when it could not (yet).
    using TapFn = std::function<bool(Button*)>;

    // One step in the menu; false once there is nothing left to do before the next run.
    bool Step(const TapFn& tap);
    // Called every frame of a run: notes the hero's values once its first room set them.
    void NoteRun(bool inRun);
    // Adds the hero's values at the start of the run to a run's line.
    void AddRunFields(Json& line) const;

private:
    bool TapPath(const TapFn& tap, const char* path);
    bool OpenPage(const TapFn& tap, const char* tab, const char* page);
    bool CloseDialogs(const TapFn& tap);
    bool TakeCampRewards(const TapFn& tap);
    bool SpendBuffPoints(const TapFn& tap);
    bool EquipBetter(const TapFn& tap);
    bool LevelWorn(const TapFn& tap);
    bool BuyWithGems(const TapFn& tap);
    // Gets the details panel showing a piece: through its row, or the hero's slot when worn.
    bool ShowDetails(const TapFn& tap, const SaveEquipment& piece);

    bool visiting_ = false;
    int taps_ = 0;
    int frames_ = 0;
    bool buffsDone_ = false;
    bool campDone_ = false;
    bool shopDone_ = false;
    int heroAttack_ = 0, heroMaxHealth_ = 0;
    bool heroNoted_ = false;
};
