/*
 * Brings a friend figure into a room, lets the hero touch it once, and hides it when the story
 * ends. Update polls CheckShow until isChecked is set; the subclass overrides set it when their
 * tutorial or world condition holds, then schedule DoShow through Invoke. DoShow turns on the
 * collider that Start turned off, so a touch counts only from then on. The touch hands the story
 * to StoryFriendManager, whose callback leads back to DoHide.
 */
#include "run/Cutscene_StoryFriend.h"

#include "core/GameDataManager.h"
#include "meta/StoryFriendManager.h"
#include "platform/physics/Physics.h"
#include "player/CurrentRoomType.h"
#include "presentation/ParticleEffectsManager.h"
#include "run/GameManager.h"
#include "run/LevelManager.h"

void Cutscene_StoryFriend::Start() {
    myCollider_ = GetComponent<Collider>();
    if (myCollider_) myCollider_->SetEnabled(false);
}

void Cutscene_StoryFriend::Update() {
    if (!isChecked && !IsFriendUnlocked(friend_id)) CheckShow();
}

void Cutscene_StoryFriend::OnTriggerEnter(Collider& other) {
    // The hero touches with two colliders at once; one story is enough.
    if (isTouched_ || !other.entity().CompareTag("Player")) return;
    // Tested before isTouched_ is set, so a touch with no manager present does not use up the
    // figure's only story.
    if (!StoryFriendManager::instance) return;
    isTouched_ = true;
    // The callback may run long after this call returns, so it holds a Ref and tests it instead of
    // using a bare this.
    Ref<Cutscene_StoryFriend> self = this;
    StoryFriendManager::instance->DoActivate(friend_id, [self] {
        if (self) self->DoHide();
    });
}

void Cutscene_StoryFriend::DoShow() {
    PlayCFX(transform().position(), "CFX_SPAWN");
    if (panelMain) panelMain->SetActive(true);
    if (myCollider_) myCollider_->SetEnabled(true);
}

void Cutscene_StoryFriend::DoHide() {
    PlayCFX(transform().position(), "CFX_FRIEND_SPAWN");
    if (panelMain) panelMain->SetActive(false);
    if (myCollider_) myCollider_->SetEnabled(false);
}

bool Cutscene_StoryFriend::isTouchable() const {
    return !isTouched_ && myCollider_ && myCollider_->enabled() && entity().activeInHierarchy();
}

void Cutscene_StoryFriend_SpawnAtTutorialClear::CheckShow() {
    if (CurrentRoomType() != RoomType::Tutorial) return;
    GameDataManager* gdm = GameDataManager::instance;
    const WorldLevelsList* table = gdm ? gdm->worldLevelsData.get() : nullptr;
    // Passes only at the last entry: with 3 tutorial rooms, nextTutorialIndex must be 2. Until
    // then isChecked stays false and the next Update asks again.
    if (!table || static_cast<int>(table->tutorialRoomList.size()) != table->nextTutorialIndex + 1)
        return;
    // Set before the delay starts; otherwise every Update during the wait would queue another
    // DoShow.
    isChecked = true;
    Invoke("DoShow", 2);
}

void Cutscene_StoryFriend_SpawnAtWorldClear::CheckShow() {
    LevelManager* lm = LevelManager::instance;
    GameManager* gm = GameManager::instance;
    if (!lm || !gm || !lm->currentWorld || CurrentRoomType() == RoomType::Tutorial) return;
    if (lm->currentWorld->worldName != worldName) return;
    // With 10 rooms in the world, the room index must have reached 10, and the current room must
    // be cleared as well.
    if (!gm->DoCheckWorldCleared() || !lm->isRoomCleared()) return;
    isChecked = true;
    Invoke("DoShow", 1);
}

namespace {
template <class T>
ComponentDef<T> FigureDef(const char* name) {
    // DoShow is registered under the same string the CheckShow overrides give to Invoke, so the
    // two must be renamed together.
    return ComponentDef<T>(name)
        .Field("friend_id", &T::friend_id)
        .Field("panelMain", &T::panelMain)
        .Op("DoShow", &T::DoShow)
        .Op("DoHide", &T::DoHide);
}
}  // namespace

VC_REGISTER_COMPONENT(Cutscene_StoryFriend) {
    return FigureDef<Cutscene_StoryFriend>("Cutscene_StoryFriend");
}

VC_REGISTER_COMPONENT(Cutscene_StoryFriend_SpawnAtTutorialClear) {
    return FigureDef<Cutscene_StoryFriend_SpawnAtTutorialClear>(
        "Cutscene_StoryFriend_SpawnAtTutorialClear");
}

VC_REGISTER_COMPONENT(Cutscene_StoryFriend_SpawnAtWorldClear) {
    return FigureDef<Cutscene_StoryFriend_SpawnAtWorldClear>(
               "Cutscene_StoryFriend_SpawnAtWorldClear")
        .Field("worldName", &Cutscene_StoryFriend_SpawnAtWorldClear::worldName);
}
