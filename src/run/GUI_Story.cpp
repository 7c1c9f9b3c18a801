/*
 * Plays a friend's story in a dialog and decides when a boss fight may begin. Shortly after Start,
 * CheckBossLevel looks up the boss's name as a friend id: a match opens the dialog, and no match
 * goes straight to StartBossFight. While open, the dialog holds the game paused and
 * DoShowNextStoryMessage steps through the messages until DoDeactivate closes it, resumes play and
 * tells StoryFriendManager.
 */
#include "run/GUI_Story.h"

#include "core/GameDataManager.h"
#include "enemies/Enemy_Health.h"
#include "meta/StoryFriendManager.h"
#include "platform/ui/Widgets.h"
#include "player/Player_Attack.h"
#include "presentation/SoundManager.h"
#include "run/Cutscene.h"
#include "run/GameManager.h"
#include "run/LevelManager.h"

namespace {
bool InBossRoom() {
    return LevelManager::instance &&
           LevelManager::instance->DoGetCurrentRoomType() == RoomType::Boss;
}
}  // namespace

void GUI_Story::Start() {
    Invoke("CheckBossLevel", 0.5f);
}

void GUI_Story::CheckBossLevel() {
    if (!InBossRoom()) return;
    std::string bossName;
    // The first entry that still exists decides the name. The loop stops there even if it has no
    // Enemy_Health, so later enemies are never asked.
    for (const Ref<Entity>& e : LevelManager::instance->enemiesList) {
        if (!e) continue;
        if (auto* health = e->GetComponentInChildren<Enemy_Health>(true))
            bossName = health->enemyName;
        break;
    }
    DoActivate(bossName);
}

void GUI_Story::DoActivate(const std::string& targetStoryFriendID) {
    GameDataManager* gdm = GameDataManager::instance;
    const StoryFriend* f = gdm && gdm->storyFriendData
                               ? gdm->storyFriendData->DoGetStoryFriendByID(targetStoryFriendID)
                               : nullptr;
    if (f) {
        DoActivate(f);
        return;
    }
    StartBossFight();
}

void GUI_Story::DoActivate(const StoryFriend* targetStoryFriend) {
    if (!targetStoryFriend) {
        if (SoundManager::instance) SoundManager::instance->DoPlayBGM("bossburnt", true);
        return;
    }
    if (panelMain) panelMain->SetActive(true);
    // Passing false stops time without bringing up the pause panel over the dialog.
    if (GameManager::instance) GameManager::instance->DoPauseGame(false);
    // Keeps a copy, so the open dialog does not depend on the pointer it was given.
    currentFriend_ = *targetStoryFriend;
    if (characterIcon) characterIcon->sprite = currentFriend_->friendIcon;
    if (characterName) characterName->text = currentFriend_->friendName;
    // Starts at -1 because DoShowNextStoryMessage increments before it reads. The panel must
    // already be active here, or that call would return at its isShown test.
    currentStoryMessageIndex_ = -1;
    DoShowNextStoryMessage();
    if (SoundManager::instance) SoundManager::instance->DoPlayBGM("story", true);
}

void GUI_Story::DoShowNextStoryMessage() {
    if (!currentFriend_ || !isShown()) return;
    if (textMessage && !textMessage->DoCheckCurrentDialogueComplete()) return;
    currentStoryMessageIndex_ += 1;
    const auto& messages = currentFriend_->messagesStory;
    // With 3 messages, indexes 0 to 2 are shown and the next call reaches 3, which closes the
    // dialog.
    if (currentStoryMessageIndex_ >= static_cast<int>(messages.size())) {
        DoDeactivate();
        return;
    }
    if (textMessage) textMessage->DoShowNextDialogue(messages[currentStoryMessageIndex_]);
}

void GUI_Story::DoDeactivate() {
    if (panelMain) panelMain->SetActive(false);
    LevelManager* lm = LevelManager::instance;
    // Only a boss room that is not yet cleared starts a fight on closing. A story told elsewhere,
    // or after the boss has fallen, just ends its music.
    if (!InBossRoom() || (lm && lm->isRoomCleared())) {
        if (SoundManager::instance) SoundManager::instance->DoStopBGM(true);
    } else {
        StartBossFight();
    }
    if (GameManager::instance) GameManager::instance->DoUnpauseGame();
    if (StoryFriendManager::instance) StoryFriendManager::instance->DoDeactivate();
}

void GUI_Story::StartBossFight() {
    // Without a LevelManager, the hero's attack is switched on directly.
    if (LevelManager::instance) {
        LevelManager::instance->DoReleasePlayerAttack();
    } else if (Transform* hero = GameManager::DoFindPlayer()) {
        if (auto* attack = hero->entity().GetComponent<Player_Attack>()) attack->canAttack = true;
    }
    if (SoundManager::instance) SoundManager::instance->DoPlayBGM("bossburnt", true);
}

VC_REGISTER_COMPONENT(GUI_Story) {
    return ComponentDef<GUI_Story>("GUI_Story")
        .Field("panelMain", &GUI_Story::panelMain)
        .Field("characterIcon", &GUI_Story::characterIcon)
        .Field("characterName", &GUI_Story::characterName)
        .Field("textMessage", &GUI_Story::textMessage)
        .Op("CheckBossLevel", &GUI_Story::CheckBossLevel)
        .Op("DoShowNextStoryMessage", &GUI_Story::DoShowNextStoryMessage);
}
