/*
 * Runs the revive offer as a small state machine driven by Update. Playing watches the shared
 * health; a death leads to DieAnimation, and CheckHasRevived then picks Reviving, if no offer was
 * made in this run, or Dying. Reviving shows the dialog, pauses the game and counts down until a
 * button or the timer ends it. A successful revive returns to Playing, while Dying opens the
 * game-over screen once and rests in Dead. The once-per-run flag and the pause flag live in
 * AppManager, shared with the rest of the game.
 */
#include "online/GUI_Revive.h"

#include <cmath>
#include <string>

#include "core/AppManager.h"
#include "core/GameDataManager.h"
#include "online/AdvertisementManager.h"
#include "player/Player_Health.h"
#include "presentation/SoundManager.h"
#include "run/GameManager.h"

void GUI_Revive::Start() {
    // Kept before DoActivate can dim the button, so the designed colour can be restored when the
    // gems suffice.
    if (gemsButtonImage) gemsButtonColor_ = gemsButtonImage->color;
    FindPlayer();
    if (AppManager::currentLevelRoomIndex == 0) AppManager::hasRevived = false;  // a new run
}

// Keeps the hero once found; until then Update tries again on each frame spent in Playing.
void GUI_Revive::FindPlayer() {
    if (player) return;
    if (Transform* hero = GameManager::DoFindPlayer())
        player = hero->entity().GetComponent<Player_Health>();
}

void GUI_Revive::Update() {
    switch (currentState) {
        case State::Playing:
            FindPlayer();
            // Without a hero the shared health may still read 0 from the last run's death.
            if (player && AppManager::playerCurrentHealth <= 0) {
                // Leaving Playing in the same frame keeps the next Update from scheduling a second
                // check.
                Invoke("CheckHasRevived", 1);
                currentState = State::DieAnimation;
            }
            break;
        case State::Reviving:
            // Repeated every frame of the offer, so the gems button follows the current gem count.
            // The first call also marks the offer as used, even if the player then declines.
            DoActivate();
            if (textTimerLeft)
                textTimerLeft->text = std::to_string(static_cast<int>(std::ceil(timerLeft)));
            // The text is written before the subtraction and rounded up: 4.2 shows "5" and 0.3
            // shows "1".
            timerLeft -= Time::deltaTime();
            if (timerLeft <= 0) {
                timerLeft = 0;
                currentState = State::Dying;
                DoDeactivate();
            }
            break;
        case State::Dying:
            if (GameManager::instance) GameManager::instance->DoShowGameOver();
            // Moves on at once so that the game-over screen is requested a single time.
            currentState = State::Dead;
            break;
        case State::DieAnimation:
        case State::Dead:
            break;
    }
}

void GUI_Revive::CheckHasRevived() {
    currentState = AppManager::hasRevived ? State::Dying : State::Reviving;
}

void GUI_Revive::DoNotRevive() {
    if (currentState != State::Reviving) return;
    currentState = State::Dying;
    DoDeactivate();
}

void GUI_Revive::DoReviveWithGems() {
    // While a video plays the dialog is still up, but its result decides, not a second answer.
    if (currentState != State::Reviving) return;
    GameDataManager* gdm = GameDataManager::instance;
    // With a cost of 30, a record of 30 gems pays and drops to 0; with 29 the dialog stays up and
    // the countdown goes on.
    if (!gdm || gdm->playerData.gems < gemCost) {
        Log::Info("Not enough gems");
        PlaySFX("SFX_DEBUFF");
        return;
    }
    gdm->playerData.gems -= gemCost;
    gdm->DoSavePlayerDataToLocal();
    DoRevive();
}

void GUI_Revive::DoReviveWithAds() {
    if (currentState != State::Reviving) return;
    // Update does nothing in this state, so the countdown stands still until the video's result
    // arrives.
    currentState = State::DieAnimation;
    // The answer may come after this scene is gone.
    Ref<GUI_Revive> self = this;
    auto callback = [self](bool success) {
        if (GUI_Revive* gui = self.get()) gui->OnFinishedReviveAds(success);
    };
    if (AdvertisementManager* ads = AdvertisementManager::instance) {
        ads->DoShowRewardedVideo(callback);
    } else {
        Log::Warning("AdvertisementManager not found");
        // Takes the same path as a failed video, so the offer ends instead of waiting for an
        // answer.
        callback(false);
    }
}

void GUI_Revive::OnFinishedReviveAds(bool success) {
    Log::Info(std::string("OnFinishedReviveAds = ") + (success ? "True" : "False"));
    if (success) {
        DoRevive();
        return;
    }
    currentState = State::Dying;
    DoDeactivate();
}

// Shared end of both ways to revive; going back to Playing makes Update watch for the next death,
// which gets no second offer.
void GUI_Revive::DoRevive() {
    FindPlayer();
    if (player) player->DoRevive();
    currentState = State::Playing;
    DoDeactivate();
}

void GUI_Revive::DoActivate() {
    AppManager::hasRevived = true;
    if (panelMain) panelMain->SetActive(true);
    AppManager::isGamePaused = true;
    if (gemsButtonImage) {
        GameDataManager* gdm = GameDataManager::instance;
        bool affordable = gdm && gdm->playerData.gems >= gemCost;
        gemsButtonImage->color = affordable ? gemsButtonColor_ : Color{0.27f, 0.29f, 0.33f, 0.9f};
    }
}

// Each way out of the offer passes through here, since the pause set by DoActivate would otherwise
// remain.
void GUI_Revive::DoDeactivate() {
    AppManager::isGamePaused = false;
    if (panelMain) panelMain->SetActive(false);
}

// CheckHasRevived is registered under the same name that Update hands to Invoke.
VC_REGISTER_COMPONENT(GUI_Revive) {
    return ComponentDef<GUI_Revive>("GUI_Revive")
        .Field("panelMain", &GUI_Revive::panelMain)
        .Field("textTimerLeft", &GUI_Revive::textTimerLeft)
        .Field("gemCost", &GUI_Revive::gemCost)
        .Field("gemsButtonImage", &GUI_Revive::gemsButtonImage)
        .Op("DoNotRevive", &GUI_Revive::DoNotRevive)
        .Op("DoReviveWithGems", &GUI_Revive::DoReviveWithGems)
        .Op("DoReviveWithAds", &GUI_Revive::DoReviveWithAds)
        .Op("OnFinishedReviveAds", &GUI_Revive::OnFinishedReviveAds)
        .Op("DoActivate", &GUI_Revive::DoActivate)
        .Op("DoDeactivate", &GUI_Revive::DoDeactivate)
        .Op("DoRevive", &GUI_Revive::DoRevive)
        .Op("CheckHasRevived", &GUI_Revive::CheckHasRevived);
}
