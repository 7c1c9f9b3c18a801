/*
 * Runs one room of a run from arrival to exit. Awake picks a room template, instantiates it and
 * rebuilds navigation, and Start then spawns the enemies into enemiesList. That list decides when
 * the room counts as cleared: DoClearKilledEnemy drops pickups for a dead enemy and, once the list
 * is empty, sets timers that collect the pickups, open the gate and save. GoNextRoom either shows
 * victory or loads the same scene again. What must outlast the scene is kept in AppManager's
 * statics and the world table, so the next Initialise can carry on from them.
 */
#include "run/LevelManager.h"

#include <cmath>

#include "core/AppManager.h"
#include "core/GameDataManager.h"
#include "enemies/EnemyAI_Basic.h"
#include "online/FacebookManager.h"
#include "platform/engine/Services.h"
#include "platform/fx/Effects.h"
#include "platform/nav/NavFromPhysics.h"
#include "platform/nav/Navigation.h"
#include "platform/physics/Physics.h"
#include "player/Pickup.h"
#include "player/Player_Attack.h"
#include "player/Player_ExperiencePoints.h"
#include "player/Player_Health.h"
#include "presentation/SoundManager.h"
#include "run/GameManager.h"
#include "run/LevelRoom.h"

LevelManager* LevelManager::instance = nullptr;

namespace {
// Null when the manager or its data is absent; callers test for that and fall back.
WorldLevelsList* Table() {
    GameDataManager* gdm = GameDataManager::instance;
    return gdm && gdm->worldLevelsData ? gdm->worldLevelsData.get() : nullptr;
}

// An offset of (a, y, b) with a and b from the integers -2..1.
Vector3 DropOffset(float y) {
    float a = static_cast<float>(Random::Range(-2, 2));
    float b = static_cast<float>(Random::Range(-2, 2));
    return {a, y, b};
}
}  // namespace

void LevelManager::Awake() {
    instance = this;
    Initialise();
}

void LevelManager::OnDestroy() {
    // If another LevelManager has already taken the pointer, it must stay as it is.
    if (instance == this) instance = nullptr;
}

LevelRoom* LevelManager::currentLevelRoom() const {
    return currentLevelRoom_.get();
}

void LevelManager::FindPlayer() {
    // A hero once found is kept; a failed search is repeated by the next caller, which is why
    // methods that need the hero call this first.
    if (!targetPlayer_) targetPlayer_ = engine().FindWithTag("Player");
}

// Order matters here: run totals are reset first, then the world is looked up, the room type and
// template are chosen from it, and navigation is built last, from the finished room.
void LevelManager::Initialise() {
    using A = AppManager;
    FindPlayer();
    WorldLevelsList* table = Table();
    GameDataManager* gdm = GameDataManager::instance;
    // Room 0 begins a new run. These values are static and survive the scene load between rooms,
    // so without this reset the last run's loot, coins and time would carry over.
    if (A::currentLevelRoomIndex == 0) {
        if (table) {
            table->loadedLevels.clear();
            table->nextBossIndex = 0;
        }
        A::accountEXPAtStart = gdm ? gdm->playerData.accountEXP : 0;
        A::accountEXPEarned = 0;
        A::enemiesHealthBonusPercentCurrent = 0;
        A::currentLootEquipmentCollected.clear();
        A::currentLootCoreCollected.clear();
        A::lastSavedSkillList.clear();
        A::goldCoinsEarned = 0;
        A::worldDurationElapsed = 0;
        FacebookManager::DoSendWorldProgression(ProgressionStatus::Start);
    } else if (A::isRunDataLoaded) {
        // The flag stays true for one more second, then OnRunDataLoaded clears it.
        Invoke("OnRunDataLoaded", 1);
    }
    // May be null. The code below then uses a room count of 0, a base worth of 5 and Normal rooms.
    currentWorld = table ? table->DoGetWorldByIndex(A::selectedWorldIndex) : nullptr;
    A::totalLevelRoomCount = currentWorld ? static_cast<int>(currentWorld->roomType.size()) : 0;

    TemplateRef chosen;
    // An unfinished tutorial takes precedence over the room index, so the world's room list is not
    // consulted until it is cleared.
    if (!A::isTutorialCleared) {
        if (table) {
            chosen = table->DoGetNextTutorialLevel();
            if (chosen.empty()) chosen = table->DoGetFirstTutorialLevel();
        }
        currentRoomType_ = RoomType::Tutorial;
    } else if (A::currentLevelRoomIndex == 0) {
        currentRoomType_ = RoomType::Normal;
        // A run opens in the world's blank room if it has one, otherwise in a random Normal room.
        if (currentWorld && !currentWorld->firstBlankRoomTemplate.empty()) {
            chosen = currentWorld->firstBlankRoomTemplate;
        } else if (table) {
            if (const WorldLevel* l =
                    table->DoGetRandomWorldLevelByIndex(A::selectedWorldIndex, currentRoomType_))
                chosen = l->levelRoomTemplate;
        }
        PlayWorldMusic();
        // This save runs on a timer and does not wait for the room to be cleared.
        Invoke("SaveRunData", 1);
    } else {
        currentWorldGoldWorth_ = (currentWorld ? currentWorld->baseGoldWorthPerLevelRoom : 5) *
                                 (A::currentLevelRoomIndex + 1);
        // An index beyond the list counts as Normal: with 10 entries, index 9 reads the last one
        // and index 10 falls back.
        currentRoomType_ = currentWorld && A::currentLevelRoomIndex <
                                               static_cast<int>(currentWorld->roomType.size())
                               ? currentWorld->roomType[A::currentLevelRoomIndex]
                               : RoomType::Normal;
        const WorldLevel* level = nullptr;
        if (table) {
            switch (currentRoomType_) {
                case RoomType::Event:
                    // The draw is a whole number from 0 to 9, as the upper bound is excluded.
                    level = table->DoGetEventLevel(A::selectedWorldIndex, Random::Range(0, 10));
                    PlayWorldMusic();
                    break;
                // Unlike the other cases, this one starts no world music.
                case RoomType::Boss:
                    level = table->DoGetNextBossLevel(A::selectedWorldIndex);
                    break;
                default:
                    level = table->DoGetRandomWorldLevelByIndex(A::selectedWorldIndex,
                                                                currentRoomType_);
                    PlayWorldMusic();
                    break;
            }
        }
        if (level) chosen = level->levelRoomTemplate;
    }
    // The hero holds its fire until the boss has introduced itself.
    if (currentRoomType_ == RoomType::Boss) DoHoldPlayerAttack();
    // With no template the room reference stays null, so later uses of it have to test it first.
    if (chosen.empty()) {
        Log::Error("no room could be chosen for room " + std::to_string(A::currentLevelRoomIndex));
    } else if (Entity* room = Instantiate(chosen)) {
        currentLevelRoom_ = room->GetComponent<LevelRoom>();
        if (!currentLevelRoom_) Log::Error("room template '" + chosen.id + "' has no LevelRoom");
    }
    // Must follow the instantiation, as the input is the colliders within the room's bounds.
    // Enemies from DoSpawn arrive later, in Start, and so are not part of it.
    if (currentLevelRoom_ && currentLevelRoom_->room) {
        if (auto* nav = engine().GetSystem<NavigationSystem>())
            nav->Rebuild(NavInputFromColliders(currentLevelRoom_->room->bounds()));
    }
    // The flag is static, so a pause left on when the last scene ended would still hold here.
    A::isGamePaused = false;
}

// Plays the world's own clip, or "frost" when there is no world, no clip is set or loading fails;
// a failed load is also logged.
void LevelManager::PlayWorldMusic() {
    SoundManager* sm = SoundManager::instance;
    if (!sm) return;
    if (currentWorld && !currentWorld->worldBGM.empty()) {
        std::string err;
        auto clip = AudioLibrary::Load(currentWorld->worldBGM.id, err);
        if (clip) {
            sm->DoPlayBGM(clip, true);
            return;
        }
        Log::Error(err);
    }
    sm->DoPlayBGM("frost", true);
}

void LevelManager::Start() {
    // The hero is placed after this controller, so it may only be found now.
    if (holdPlayerAttack_) DoHoldPlayerAttack();
    // Spawning reads the points that SpawnPositions collects in its own Awake; from an unfilled
    // list nothing would spawn.
    DoSpawn();
}

void LevelManager::DoHoldPlayerAttack() {
    FindPlayer();
    auto* attack = targetPlayer_ ? targetPlayer_->GetComponent<Player_Attack>() : nullptr;
    // True means the hold is still owed because no Player_Attack was found, not that the attack is
    // held. Start tries again while it is set.
    holdPlayerAttack_ = !attack;
    if (attack) attack->canAttack = false;
}

void LevelManager::DoReleasePlayerAttack() {
    // Drops a hold still owed, so that Start cannot apply it after the release.
    holdPlayerAttack_ = false;
    FindPlayer();
    if (auto* attack = targetPlayer_ ? targetPlayer_->GetComponent<Player_Attack>() : nullptr)
        attack->canAttack = true;
}

void LevelManager::DoSpawn() {
    if (!currentLevelRoom_ || !currentLevelRoom_->enemySpawnPositions) return;
    for (Entity* e : currentLevelRoom_->enemySpawnPositions->DoSpawnEnemiesAtAllSpawnPoints())
        enemiesList.push_back(e);
}

void LevelManager::Update() {
    UpdateGameTime();
}

void LevelManager::UpdateGameTime() {
    // A total for the whole run, reset in room 0.
    AppManager::worldDurationElapsed += Time::deltaTime();
}

void LevelManager::OnRunDataLoaded() {
    AppManager::isRunDataLoaded = false;
}

bool LevelManager::DoCheckPointInRoom(Vector3 p) const {
    return currentLevelRoom_ && currentLevelRoom_->DoCheckPointInRoom(p);
}

// Takes the enemy off the list but never checks for a cleared room. Even for the last enemy, the
// gate and the rewards wait for DoClearKilledEnemy.
void LevelManager::DoKillEnemy(Entity* target) {
    // Empty references go too, because isRoomCleared looks only at whether the list is empty.
    std::erase_if(enemiesList, [&](const Ref<Entity>& e) { return !e || e.get() == target; });
    FindPlayer();  // not placed yet when this controller woke
    if (targetPlayer_)
        if (auto* h = targetPlayer_->GetComponent<Player_Health>()) h->DoCheckLifesteal();
    CameraShake::Shake(1, 4, 0, 1);
}

// Call it once per enemy, while the entity still exists: its position and EnemyAI_Basic decide the
// drops, and a second call would drop them again.
void LevelManager::DoClearKilledEnemy(Entity* target) {
    if (!target) return;
    std::erase_if(enemiesList, [&](const Ref<Entity>& e) { return !e || e.get() == target; });
    // Tutorial rooms give no drops and save nothing; the gate opens without delay.
    if (currentRoomType_ == RoomType::Tutorial) {
        if (isRoomCleared() && currentLevelRoom_) currentLevelRoom_->DoSetGateOpen();
        return;
    }
    DoSpawnPickupEXP(target);
    DoSpawnPickupGoldCoins(target);
    auto* ai = target->GetComponent<EnemyAI_Basic>();
    if (ai && ai->enemyType == EnemyAI_Basic::EnemyType::Minion) {
        Vector3 p = target->transform().position();
        DoSpawnSpellElementAtPoint(p);
        DoSpawnLootAtPoint(p);
    }
    if (!isRoomCleared()) return;
    // The time the experience pickups need to set off, 0.05 s apart. With 20 of them this is 1 s,
    // so the gate opens at 2.5 s and the save follows at 2.6 s. It is worked out now because
    // GainEXP empties the list; the save comes after the Gain calls so that it finds their loot
    // and coins credited.
    float perPickup = 0.05f * static_cast<float>(expList.size());
    if (!isExperienceGained_) {
        Invoke("GainEXP", 1.5f);
        Invoke("GainGoldCoins", 1.5f);
        Invoke("GainLoot", 1.5f);
        if (currentLevelRoom_ && currentLevelRoom_->gate && !currentLevelRoom_->gate->isOpen) {
            // The timer holds its own reference and tests it again when it fires, as the room may
            // be gone by then.
            Ref<LevelRoom> room = currentLevelRoom_;
            Invoke(
                [room] {
                    if (room) room->DoSetGateOpen();
                },
                1.5f + perPickup, "DoSetGateOpen");
        }
    }
    if (!isRunDataSaved_) {
        Invoke("SaveRunData", 1.6f + perPickup);
        isRunDataSaved_ = true;
    }
}

void LevelManager::DoSpawnPickupEXP(Entity* target) {
    auto* ai = target->GetComponent<EnemyAI_Basic>();
    // One pickup per 5 points, rounded down: 23 gives 4 pickups, and 4 gives none.
    int n = ai ? ai->expWorth / 5 : 0;
    Vector3 at = target->transform().position();
    for (int i = 0; i < n; ++i) {
        Entity* e = Instantiate(pickupEXPTemplate, at + DropOffset(0.4f));
        if (auto* p = e ? e->GetComponent<Pickup_Exp>() : nullptr) expList.push_back(p);
    }
}

void LevelManager::DoSpawnPickupGoldCoins(Entity* target) {
    auto* ai = target->GetComponent<EnemyAI_Basic>();
    Entity* e =
        Instantiate(pickupGoldCoinTemplate, target->transform().position() + DropOffset(0.4f));
    if (auto* p = e ? e->GetComponent<Pickup_GoldCoin>() : nullptr) {
        // One coin carries the enemy's whole worth, which GainGoldCoins later adds up.
        p->goldWorth = ai ? ai->goldWorth : 0;
        goldCoinList.push_back(p);
    }
}

void LevelManager::DoSpawnSpellElementAtPoint(Vector3 point) {
    if (!spellData || spellData->spellElementList.empty()) return;
    if (Random::value() > 0.5f) return;
    const auto& list = spellData->spellElementList;
    const SpellElement& el = list[Random::Range(0, static_cast<int>(list.size()))];
    // A disabled element still takes its share of the draw. With 4 in the list and 1 disabled, the
    // chance of a drop is 0.5 x 3/4, or 37.5 %.
    if (el.enabled && !el.pickupTemplate.empty())
        Instantiate(el.pickupTemplate, point + Vector3{0, 0.5f, 0});
}

namespace {
EquipmentType DrawSlot() {
    float v = Random::value();
    return v <= 0.33f   ? EquipmentType::Weapon
           : v <= 0.66f ? EquipmentType::Hat
                        : EquipmentType::Ring;
}
// The limits are cumulative, giving 68, 20, 10 and 2 %; a draw of 0.9 is Rare.
Rarity DrawRarity() {
    float v = Random::value();
    return v <= 0.68f   ? Rarity::Common
           : v <= 0.88f ? Rarity::Great
           : v <= 0.98f ? Rarity::Rare
                        : Rarity::Epic;
}
}  // namespace

void LevelManager::DoSpawnLootAtPoint(Vector3 point) {
    GameDataManager* gdm = GameDataManager::instance;
    if (!gdm) return;
    // Luck is a fraction of the chances: 0.3 makes a core 30 % likelier (0.15 -> 0.195) and
    // equipment 30 % likelier (1 in 100 -> 1.3 in 100). No luck leaves them exact.
    float luck = std::max(0.0f, AppManager::passiveBuffMoreLuckChance);
    float v = Random::value();
    // A successful core roll ends the method, even if no core is found, so one call leaves at most
    // one item. Equipment is rolled in the remaining cases: without luck, 0.85 x 0.01, or 0.85 %
    // overall.
    if (v <= 0.15f * (1 + luck)) {
        const Loot* core =
            gdm->lootData ? gdm->lootData->DoGetRandomLootByLootType(LootType::Core) : nullptr;
        if (!core) return;
        Entity* e = Instantiate(core->spawn3dTemplate, point + Vector3{0, 0.5f, 0});
        if (auto* p = e ? e->GetComponent<Pickup_Loot>() : nullptr) lootList.push_back(p);
        return;
    }
    // Ten thousand steps let luck count in fine shares: without it 0 to 99 pass, with 0.3 it is 0
    // to 129.
    int k = Random::Range(0, 10000);
    if (static_cast<float>(k) >= 100.0f * (1 + luck)) return;
    EquipmentType slot = DrawSlot();
    Rarity rarity = DrawRarity();
    WorldName world = currentWorld ? currentWorld->worldName : WorldName::Unspecified;
    const Equipment* def = gdm->DoGetRandomEquipment(world, slot);
    if (!def) return;
    Entity* e = Instantiate(def->spawn3dTemplate, point + Vector3{0, 0.5f, 0});
    if (auto* p = e ? e->GetComponent<Pickup_Loot>() : nullptr) {
        // Rarity is rolled per drop and is not taken from the definition, so it has to be recorded
        // on the pickup.
        p->loot = SaveLoot(def->equipmentID, 1, rarity);
        lootEquipmentList.push_back(p);
    }
}

// Drops without any chance roll. An empty id draws a random piece for the current world, and an id
// with no definition drops nothing. The pickup joins the list that GainLoot collects.
void LevelManager::DoDropEquipmentAtPosition(Vector3 position, const std::string& id) {
    GameDataManager* gdm = GameDataManager::instance;
    if (!gdm) return;
    const Equipment* def = nullptr;
    if (id.empty()) {
        WorldName world = currentWorld ? currentWorld->worldName : WorldName::Unspecified;
        def = gdm->DoGetRandomEquipment(world, DrawSlot());
    } else if (gdm->equipmentData) {
        def = gdm->equipmentData->DoGetEquipmentByid(id);
    }
    if (!def) return;
    Rarity rarity = DrawRarity();
    Entity* e = Instantiate(def->spawn3dTemplate, position + Vector3{0, 0.5f, 0});
    if (auto* p = e ? e->GetComponent<Pickup_Loot>() : nullptr) {
        p->loot = SaveLoot(def->equipmentID, 1, rarity);
        lootEquipmentList.push_back(p);
    }
}

void LevelManager::GainEXP() {
    isExperienceGained_ = true;
    // Sends the pickups off one after another; the experience itself is not added here.
    for (size_t i = 0; i < expList.size(); ++i)
        if (expList[i]) expList[i]->DoGoToPlayer(0.05f * static_cast<float>(i));
    expList.clear();
}

void LevelManager::GainGoldCoins() {
    int sum = 0;
    for (size_t i = 0; i < goldCoinList.size(); ++i) {
        if (!goldCoinList[i]) continue;
        sum += goldCoinList[i]->goldWorth;
        goldCoinList[i]->DoGoToPlayer(0.05f * static_cast<float>(i));
    }
    goldCoinList.clear();
    // Credited as one sum, because the bonus rounds up. At 10 %, three coins of 5 give 15 + 2 =
    // 17; credited singly they would give 18.
    DoGainGoldCoin(sum);
}

void LevelManager::GainLoot() {
    for (size_t i = 0; i < lootList.size(); ++i) {
        if (!lootList[i]) {
            Log::Warning("nani");
            continue;
        }
        // Credited at once, without waiting for the flight to the hero. Equipment below starts
        // again from zero delay, so both kinds fly together.
        AppManager::DoAddLootCore(lootList[i]->loot);
        lootList[i]->DoLerpToPlayer(0.025f * static_cast<float>(i));
    }
    lootList.clear();
    for (size_t i = 0; i < lootEquipmentList.size(); ++i) {
        if (!lootEquipmentList[i]) {
            Log::Warning("nani");
            continue;
        }
        AppManager::DoAddLootEquipment(lootEquipmentList[i]->loot);
        lootEquipmentList[i]->DoLerpToPlayer(0.025f * static_cast<float>(i));
    }
    lootEquipmentList.clear();
}

void LevelManager::DoGainEXP(int expEarned) {
    FindPlayer();
    if (targetPlayer_)
        if (auto* xp = targetPlayer_->GetComponent<Player_ExperiencePoints>())
            xp->DoGainEXP(expEarned);
}

void LevelManager::DoGainGoldCoin(int goldCoinEarned) {
    // The bonus is a fraction despite its name, and is rounded up: 0.2 on 12 coins adds 3, for 15.
    AppManager::goldCoinsEarned +=
        goldCoinEarned + static_cast<int>(std::ceil(AppManager::passiveBuffMoreGoldBonusPercent *
                                                    static_cast<float>(goldCoinEarned)));
}

void LevelManager::SaveRunData() {
    if (GameManager::instance) GameManager::instance->DoUpdateLevelRoomIndex(1);
}

void LevelManager::GoNextRoom() {
    // The door can be touched again before the scene changes; leave once.
    if (leaving_) return;
    if (currentRoomType_ == RoomType::Tutorial) {
        WorldLevelsList* table = Table();
        // Moves the tutorial on by one room. The scene is loaded again either way, and Initialise
        // then picks the next tutorial room or, once the flag is set, the first room of a run.
        if (table && table->DoUpdateTutorialIndexAndCheckCleared()) {
            AppManager::isTutorialCleared = true;
            Services::store().SetString("istutorialcleared", "true");
            if (FacebookManager::instance)
                FacebookManager::instance->DoLogAppEventTutorialComplete();
        }
    } else if (GameManager::instance && GameManager::instance->DoCheckWorldCleared()) {
        // Victory is shown in this scene, so the flag is what stops another touch of the door from
        // showing it twice.
        leaving_ = true;
        GameManager::instance->DoShowVictory();
        return;
    }
    leaving_ = true;
    engine().LoadScene("Game");
}

VC_REGISTER_COMPONENT(LevelManager) {
    // The methods started by name through Invoke are all registered here as Ops; keep the names in
    // step when renaming one.
    return ComponentDef<LevelManager>("LevelManager")
        .Field("spellData", &LevelManager::spellData)
        .Field("pickupEXPTemplate", &LevelManager::pickupEXPTemplate)
        .Field("pickupGoldCoinTemplate", &LevelManager::pickupGoldCoinTemplate)
        .Op("GainEXP", &LevelManager::GainEXP)
        .Op("GainGoldCoins", &LevelManager::GainGoldCoins)
        .Op("GainLoot", &LevelManager::GainLoot)
        .Op("SaveRunData", &LevelManager::SaveRunData)
        .Op("OnRunDataLoaded", &LevelManager::OnRunDataLoaded)
        .Op("DoGoNextRoom", &LevelManager::DoGoNextRoom)
        .Op("DoReleasePlayerAttack", &LevelManager::DoReleasePlayerAttack);
}
