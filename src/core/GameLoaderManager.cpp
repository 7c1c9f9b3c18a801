/*
 * Takes the game from stored settings to its first real scene. Start performs any requested
 * resets, reads the local record and, after a delay, moves on to the login step. A login reply, a
 * refusal or a missing dialog all lead to LoadGame, which acts once per component. It fills gaps
 * in the record with starting items, copies the hero's base values into AppManager, adds the
 * equipped pieces and opens the next scene. Filling must come before copying, because equipping
 * the starting items already changes those totals.
 */
#include "core/GameLoaderManager.h"

#include <utility>

#include "core/AppManager.h"
#include "core/GameDataManager.h"
#include "online/FacebookManager.h"
#include "platform/engine/Services.h"
#include "platform/engine/Strings.h"
#include "ui/GUI_MessageManager.h"

namespace {
ISettingsStore& Store() {
    return Services::store();
}

// Fallback for a boot without a data manager, so the steps can work on a valid reference. It is
// one static object, so what one step writes the next step sees.
PlayerData& NoRecord() {
    static PlayerData none;
    return none;
}
}  // namespace

std::string GameLoaderManager::sceneAfterBoot;

// Looked up afresh on each call, so the result follows the current data manager rather than one
// remembered from earlier.
PlayerData& GameLoaderManager::playerData() {
    return GameDataManager::instance ? GameDataManager::instance->playerData : NoRecord();
}

void GameLoaderManager::Awake() {
    engine().targetFrameRate = 60;
}

void GameLoaderManager::Start() {
    // The resets come before the load. In the other order the old record would already be in
    // memory and could be saved again.
    if (resetAllData) ResetAllData();
    if (resetDataTutorial) ResetDataTutorial();
    if (resetDataPlayerSave) ResetDataPlayerSave();
    LoadPlayerDataFromLocal();
    // The method is named by string, the same one registered as an Op at the end of the file. Keep
    // the two alike when renaming.
    Invoke("LoadPlayerDataFromOnline", loginOfferDelay);
}

void GameLoaderManager::ResetAllData() {
    Store().DeleteAll();
}
void GameLoaderManager::ResetDataTutorial() {
    Store().DeleteKey("istutorialcleared");
}
void GameLoaderManager::ResetDataPlayerSave() {
    // Removes the stored text only. The load that follows in Start then finds nothing and sets up
    // a new record in memory.
    Store().DeleteKey(GameDataManager::kSaveKey);
}

// Ends in one of two ways: the stored text is read into the live record, or the record is set to
// starting values because there is no text or it cannot be read. It can run twice in one boot,
// since a failed login reads the local record again.
void GameLoaderManager::LoadPlayerDataFromLocal() {
    PlayerData& pd = playerData();
    std::string text = Store().GetString(GameDataManager::kSaveKey, "");
    if (!text.empty()) {
        std::string err;
        int warnings = 0;
        if (ReadFromJsonText(pd, text, err, &warnings)) {
            // Relinking needs the data manager's tables, so without a manager the record stays as
            // read.
            if (GameDataManager* gdm = GameDataManager::instance)
                pd.RelinkDefinitions(gdm->equipmentData.get(), gdm->passivebuffsData.get());
            // What was skipped would be gone at the next save: keep the whole text first.
            if (warnings > 0 && text != keptText_) {
                keptText_ = text;
                std::string key = KeepUnderBackupKey(Store(), GameDataManager::kSaveKey, text);
                Log::Error("the stored player record was read in part (" +
                           std::to_string(warnings) + " part" + (warnings == 1 ? "" : "s") +
                           " skipped, see the warnings); its text is kept under '" + key + "'");
            }
            // Leaving here, even after a partial read, keeps the starting values below from wiping
            // what was recovered.
            return;
        }
        // Never lose a record we cannot read: keep its text before anything may overwrite it.
        if (text != keptText_) {
            keptText_ = text;
            std::string key = KeepUnderBackupKey(Store(), GameDataManager::kSaveKey, text);
            Log::Error("the stored player record is unreadable (" + err +
                       "); its text is kept under '" + key + "' and a new record is started");
        }
    }
    // Fields are set one by one because this is the live record, which may still hold values from
    // an earlier load or a failed read.
    pd.playerName = "Hero";
    pd.accountLevel = pd.accountEXP = pd.goldCoins = pd.gems = 0;
    pd.passiveBuffPointsAvailable = pd.clearedWorldCount = pd.currentWorldBestRun = 0;
    pd.lootList.clear();
    pd.equipmentList.clear();
    pd.passiveBuffsList.clear();
    pd.unlockedFriendsID.clear();
    pd.campFriendCatTargetCooldownDate.clear();
    pd.campFriendDogTargetCooldownDate.clear();
    pd.clearedLatestProgress = false;
}

void GameLoaderManager::LoadPlayerDataFromOnline() {
    FacebookManager* fb = FacebookManager::instance;
    if (fb && fb->DoCheckIsLoggedIn()) {
        // The reply may come after this component is gone, so the callback tests the Ref before it
        // calls OnLogin through the captured this.
        fb->DoAddLoginCallback([this, self = Ref<GameLoaderManager>(this)](bool ok) {
            if (self) OnLogin(ok);
        });
        return;
    }
    GUI_MessageManager* dialog = GUI_MessageManager::instance;
    // With no dialog there is nobody to ask, and the boot would stop here without this direct
    // call.
    if (!dialog) {
        Log::Warning("no message dialog in the boot scene; continuing without the login offer");
        LoadGame();
        return;
    }
    Ref<GameLoaderManager> self = this;
    dialog->DoActivate(
        FacebookManager::DisplayName() + " Login",
        "Logging in allows your progress to continue on different devices",
        [self] {
            if (self) self->LoginToFacebook();
        },
        [self] {
            if (self) self->LoadGame();
        },
        "OK", "No");
}

void GameLoaderManager::LoginToFacebook() {
    FacebookManager* fb = FacebookManager::instance;
    // A missing manager counts as a failed login, so the boot still goes on with the local record.
    if (!fb) {
        OnLogin(false);
        return;
    }
    Ref<GameLoaderManager> self = this;
    fb->DoLogin([self](bool ok) {
        if (self) self->OnLogin(ok);
    });
}

// A failure reads the local record again. Both outcomes then continue to LoadGame, so a refused
// login does not keep the player out.
void GameLoaderManager::OnLogin(bool success) {
    if (!success) LoadPlayerDataFromLocal();
    LoadGame();
}

void GameLoaderManager::LoadGame() {
    // A second answer (a late login reply after the player chose) must not boot twice.
    if (gameLoaded_) return;
    gameLoaded_ = true;
    InitialiseDefaultGameData();
    SyncPlayerDataIntoGame();
    std::string next = AppManager::isTutorialCleared ? "Menu" : "Game";
    // The request is static and outlives this component, so it is emptied as it is read. A later
    // boot then chooses by the tutorial flag again.
    if (!sceneAfterBoot.empty()) next = std::exchange(sceneAfterBoot, std::string());
    Log::Info("boot: opening scene " + next);
    engine().LoadScene(next);
}

void GameLoaderManager::InitialiseDefaultGameData() {
    ISettingsStore& store = Store();
    PlayerData& pd = playerData();
    // The flag is stored as text and compared in lower case, so "True" also counts. A missing key
    // means the tutorial has not been cleared.
    AppManager::isTutorialCleared =
        ToLower(store.GetString("istutorialcleared", "false")) == "true";
    AppManager::volumeLevel = store.GetFloat("volumelevel", 1);
    // Only a stored 1 means on, and a missing key defaults to on.
    AppManager::isVibrationOn = store.GetInt("isvibrationon", 1) == 1;
    AppManager::currentEnergy = store.GetInt("energy", 100);

    GameDataManager* gdm = GameDataManager::instance;
    // Read once, up front. Equipping the starting items saves the record and so creates this key,
    // and asking again at the passive buff step would wrongly find an existing save.
    bool noSave = !store.HasKey(GameDataManager::kSaveKey);
    if (noSave || pd.equipmentList.empty()) {
        pd.equipmentList.clear();
        // The order has to match the slots array below, because pieces are equipped by position.
        const char* starting[] = {"weapon_woodenstaff", "hat_oldhat", "ring_fire"};
        std::vector<int> ids;
        for (const char* id : starting) {
            const Equipment* def =
                gdm && gdm->equipmentData ? gdm->equipmentData->DoGetEquipmentByid(id) : nullptr;
            if (!def) {
                Log::Error(std::string("starting equipment '") + id +
                           "' is not in the equipment table");
                continue;
            }
            SaveEquipment piece(*def, Rarity::Common);
            // The id is noted before the piece is moved into the list, since the local object
            // should not be read afterwards.
            ids.push_back(piece.instance_id);
            pd.DoAddEquipmentToPlayerData(std::move(piece));
        }
        const EquipmentType slots[] = {EquipmentType::Weapon, EquipmentType::Hat,
                                       EquipmentType::Ring};
        for (size_t i = 0; i < ids.size(); ++i)
            pd.DoSetAsCurrentEquippedEquipment(slots[i], ids[i]);
    }
    if (noSave || pd.passiveBuffsList.empty()) {
        pd.passiveBuffsList.clear();
        if (gdm && gdm->passivebuffsData)
            for (const auto& skill : gdm->passivebuffsData->skillList)
                pd.passiveBuffsList.emplace_back(skill);
        // Store the new buff entries at once, so the saved record is complete from the start.
        if (gdm) gdm->DoSavePlayerDataToLocal();
    }
    if (!store.HasKey("istutorialcleared")) {
        // Before the tutorial has ever been recorded, the hero starts with two fire slots. The
        // second is a copy rather than the same pointer, so changing one slot does not change the
        // other.
        auto fire = std::make_shared<SpellElement>();
        fire->element = Element::Fire;
        fire->enabled = true;
        AppManager::initialElements = {fire, std::make_shared<SpellElement>(*fire)};
    }
}

// Overwrites the totals with the bare character values and then adds the equipment once. Equipping
// the starting items may already have added their values, and assigning instead of adding keeps
// them from counting twice.
void GameLoaderManager::SyncPlayerDataIntoGame() {
    PlayerData& pd = playerData();
    GameDataManager* gdm = GameDataManager::instance;
    if (!Store().HasKey(GameDataManager::kSaveKey)) pd.characterStats = CharacterStats();
    const CharacterStats& c = pd.characterStats;
    AppManager::playerInitialMaxHealth = c.characterDefaultMaxHealth;
    AppManager::playerInitialMovementSpeed = c.characterDefaultMovementSpeed;
    AppManager::playerInitialAttackDamage = c.characterDefaultAttackDamage;
    AppManager::playerInitialAttackInterval = c.characterDefaultAttackInterval;
    AppManager::playerInitialDodgeChance = c.characterDefaultDodgeChance;
    AppManager::playerInitialCriticalChance = static_cast<float>(c.characterDefaultCriticalChance);
    AppManager::playerInitialCriticalDamageBonusPercent =
        static_cast<float>(c.characterDefaultCriticalDamageBonusPercent);
    AppManager::playerInitialLifestealPercent = c.characterDefaultLifestealPercent;
    // The base the hero starts from always carries the equipped pieces, whichever scene
    // comes next (the tutorial leads straight into the first run, with no menu visit).
    if (gdm) gdm->DoApplyCurrentEquipmentStatsToPlayer();
    // Without a data manager no equipment was added, and the flag says so.
    AppManager::isEquipmentStatsApplied = gdm != nullptr;
}

VC_REGISTER_COMPONENT(GameLoaderManager) {
    return ComponentDef<GameLoaderManager>("GameLoaderManager")
        .Field("resetAllData", &GameLoaderManager::resetAllData)
        .Field("resetDataTutorial", &GameLoaderManager::resetDataTutorial)
        .Field("resetDataPlayerSave", &GameLoaderManager::resetDataPlayerSave)
        .Field("loginOfferDelay", &GameLoaderManager::loginOfferDelay)
        .Op("LoadPlayerDataFromOnline", &GameLoaderManager::LoadPlayerDataFromOnline)
        .Op("LoginToFacebook", &GameLoaderManager::LoginToFacebook)
        .Op("LoadGame", &GameLoaderManager::LoadGame);
}
