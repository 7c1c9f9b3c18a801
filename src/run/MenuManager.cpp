/*
 * Keeps the menu's energy, settings and world choice. These live as shared values in AppManager,
 * and the settings store carries energy, volume and vibration across launches, together with the
 * regeneration timer and the time of leaving. On waking, the time since that stamp is turned into
 * energy; after that, frame time counts towards the next point until energy is full. The energy
 * widgets poll AppManager every frame, while the world page redraws only through DoSetWorld, which
 * also records the world a run will use.
 */
#include "run/MenuManager.h"

#include <cmath>

#include "core/AppManager.h"
#include "core/GameDataManager.h"
#include "platform/audio/Audio.h"
#include "platform/engine/Services.h"
#include "platform/engine/Strings.h"
#include "platform/fx/Effects.h"
#include "platform/ui/Widgets.h"
#include "presentation/SoundManager.h"

MenuManager* MenuManager::instance = nullptr;

void MenuManager::Awake() {
    instance = this;
    // A run that is continued sets this index again later, through SaveRunData::ApplyToCurrentRun.
    AppManager::currentLevelRoomIndex = 0;
    ISettingsStore& store = Services::store();
    // Loaded before UpdateEnergy is called below, because that adds to this value and saves the
    // sum. A first launch starts with full energy.
    AppManager::currentEnergy = store.GetInt("energy", kMaxEnergy);
    energyRegenTimer_ = store.GetFloat("energyregentimer", 0);
    DateTime now = Services::clock().UtcNow();
    // Without a stamp the default is the present time, and a stamp that cannot be parsed counts as
    // no time away, so neither case grants energy.
    auto last = DateTime::Parse(store.GetString("lastenergytime", now.ToString()));
    double span = last ? now.SecondsSince(*last) : 0;
    // Whole minutes away, in intervals; a clock set back takes energy away again.
    double minutes = std::trunc(span / 60.0);
    // The cast drops the unfinished interval, whose seconds go to the timer below. With a
    // one-minute interval, 150 seconds away give 2 energy here and 30 seconds there.
    UpdateEnergy(static_cast<int>(minutes / energyRegenIntervalInMinutes));
    double interval = energyRegenIntervalInMinutes * 60.0;
    // Added to the saved timer, so the sum can pass one interval: 40 saved seconds plus 30 make
    // 70, and the first Update then grants a point.
    energyRegenTimer_ += static_cast<float>(std::fmod(span, interval));
    // Going through the setters brings AppManager and the audio listener in line with the store;
    // the same value is simply written back.
    DoSetVolume(store.GetFloat("volumelevel", 1));
    DoToggleVibration(store.GetInt("isvibrationon", 1) == 1);
}

void MenuManager::Start() {
    if (SoundManager::instance) SoundManager::instance->DoPlayBGM("town", true);
    // The flag is held in AppManager rather than here, so it outlives this component and a return
    // to the menu does not apply the equipment again. The passive buffs below have no such guard
    // and are applied at each start.
    if (!AppManager::isEquipmentStatsApplied) {
        AppManager::DoApplyCurrentEquipmentStatsToPlayer();
        AppManager::isEquipmentStatsApplied = true;
    }
    AppManager::DoApplyPassiveBuffToPlayer();
}

void MenuManager::Update() {
    // The timer stands still while energy is full, so the wait for the next point begins only once
    // some has been spent.
    if (AppManager::currentEnergy >= kMaxEnergy) return;
    // Unscaled time keeps the regeneration going at its normal pace when the game's time scale is
    // changed.
    energyRegenTimer_ += Time::unscaledDeltaTime();
    if (energyRegenTimer_ >= energyRegenIntervalInMinutes * 60) {
        // Starts from zero instead of subtracting the interval, so one frame grants at most one
        // point and any excess is dropped.
        energyRegenTimer_ = 0;
        UpdateEnergy(1);
    }
}

void MenuManager::OnDestroy() {
    // Another MenuManager may already have taken the pointer in its Awake; it must not be cleared
    // from under it.
    if (instance == this) instance = nullptr;
    ISettingsStore& store = Services::store();
    std::string now = Services::clock().UtcNow().ToString();
    // Awake measures the time away from this stamp, so it has to be saved together with the timer
    // below.
    store.SetString("lastenergytime", now);
    Log::Info("ToUniversalTime = " + now);
    store.SetFloat("energyregentimer",
                   AppManager::currentEnergy == kMaxEnergy ? 0 : energyRegenTimer_);
}

void MenuManager::UpdateEnergy(int addEnergy) {
    // The clamp holds energy between 0 and kMaxEnergy whatever is added: 95 plus 20 gives 100.
    // Negative amounts spend energy.
    AppManager::currentEnergy = Mathf::Clamp(AppManager::currentEnergy + addEnergy, 0, kMaxEnergy);
    Services::store().SetInt("energy", AppManager::currentEnergy);
}

void MenuManager::DoSetVolume(float volume) {
    AppManager::volumeLevel = volume;
    Services::store().SetFloat("volumelevel", volume);
    AudioListener::SetVolume(volume);
}

void MenuManager::DoToggleVibration(bool enable) {
    AppManager::isVibrationOn = enable;
    Services::store().SetInt("isvibrationon", enable ? 1 : 0);
}

void MenuManager::DoToggleVibrationWithFeedback(bool enable) {
    DoToggleVibration(enable);
    if (enable) Vibration::Vibrate(50);
}

void MenuManager::DoStartGame(int energyCost) {
    // Too little energy makes the call do nothing. The cost is taken and stored before the scene
    // is loaded.
    if (AppManager::currentEnergy < energyCost) return;
    UpdateEnergy(-energyCost);
    engine().LoadScene("Game");
}

float MenuManager::DoGetEnergyRegenTimerLeft() const {
    return energyRegenIntervalInMinutes * 60 - energyRegenTimer_;
}

// ---- energy widgets -------------------------------------------------------------------------

void GUI_AutoDisableButtonWhenNoEnergy::Awake() {
    myButton = GetComponent<Button>();
}

void GUI_AutoDisableButtonWhenNoEnergy::Update() {
    if (myButton) myButton->interactable = AppManager::currentEnergy > MenuManager::kRunCost;
}

void GUI_AutoSetCurrentEnergySlider::Awake() {
    slider = GetComponent<Slider>();
}

void GUI_AutoSetCurrentEnergySlider::OnEnable() {
    // Sets the slider without raising its change event, so showing the value does not look like
    // input from the player.
    if (slider) slider->SetValueWithoutNotify(static_cast<float>(AppManager::currentEnergy));
}

void GUI_AutoSetCurrentEnergySlider::Update() {
    if (textCurrentEnergy)
        textCurrentEnergy->text = std::to_string(AppManager::currentEnergy) + "/100";
    if (!textCurrentTimerLeft) return;
    bool full = AppManager::currentEnergy == MenuManager::kMaxEnergy;
    // The countdown has no meaning at full energy, so its whole entity is hidden. Otherwise it
    // shows rounded seconds: 12.4 counted of 60 reads "48s to next energy".
    textCurrentTimerLeft->entity().SetActive(!full);
    if (!full && MenuManager::instance)
        textCurrentTimerLeft->text =
            std::to_string(Mathf::RoundToInt(MenuManager::instance->DoGetEnergyRegenTimerLeft())) +
            "s to next energy";
}

// ---- world selection ------------------------------------------------------------------------

void GUI_Menu__Battle::Start() {
    GameDataManager* gdm = GameDataManager::instance;
    // Opens on the first world not yet cleared, since the cleared count is also that world's
    // index. When all are cleared, DoSetWorld clamps to the last.
    DoSetWorld(gdm ? gdm->playerData.clearedWorldCount : 0);
}

void GUI_Menu__Battle::DoSetWorld(int targetWorldIndex) {
    GameDataManager* gdm = GameDataManager::instance;
    // With an empty list the clamp below would yield -1, so nothing is shown or selected without
    // worlds.
    if (!gdm || !gdm->worldLevelsData || gdm->worldLevelsData->worldList.empty()) return;
    const auto& worlds = gdm->worldLevelsData->worldList;
    int index = std::min(std::max(targetWorldIndex, 0), static_cast<int>(worlds.size()) - 1);
    currentWorldIndex_ = index;
    const World& w = worlds[index];
    if (worldBackground) worldBackground->sprite = w.menuBackground;
    if (worldForeground) worldForeground->sprite = w.menuForeground;
    if (worldName) worldName->text = ReplaceAll(EnumName(w.worldName), "_", " ");
    const PlayerData& pd = gdm->playerData;
    // Only the world whose index equals the cleared count is still in progress and shows best run
    // over room count, such as "4/10"; other worlds read "CLEARED".
    if (worldProgress)
        worldProgress->text =
            index == pd.clearedWorldCount
                ? std::to_string(pd.currentWorldBestRun) + "/" + std::to_string(w.roomType.size())
                : "CLEARED";
    if (buttonPrevious) buttonPrevious->SetActive(index > 0);
    if (buttonNext) buttonNext->SetActive(index < pd.clearedWorldCount);
    AppManager::selectedWorldIndex = index;
}

void GUI_Menu__Battle::DoGoPreviousWorld() {
    if (currentWorldIndex_ - 1 >= 0) DoSetWorld(currentWorldIndex_ - 1);
}

void GUI_Menu__Battle::DoGoNextWorld() {
    GameDataManager* gdm = GameDataManager::instance;
    // The furthest world that can be reached is the first uncleared one: with two cleared, indices
    // 0 to 2 are open.
    if (gdm && currentWorldIndex_ + 1 <= gdm->playerData.clearedWorldCount)
        DoSetWorld(currentWorldIndex_ + 1);
}

// ---- registration ---------------------------------------------------------------------------

VC_REGISTER_COMPONENT(MenuManager) {
    // DoStartGame is overloaded, so the cast is needed to pick the version without arguments,
    // which charges kRunCost.
    return ComponentDef<MenuManager>("MenuManager")
        .Field("energyRegenIntervalInMinutes", &MenuManager::energyRegenIntervalInMinutes)
        .Op("DoStartGame", static_cast<void (MenuManager::*)()>(&MenuManager::DoStartGame))
        .Op("DoSetVolume", &MenuManager::DoSetVolume)
        .Op("DoToggleVibration", &MenuManager::DoToggleVibration)
        .Op("DoToggleVibrationWithFeedback", &MenuManager::DoToggleVibrationWithFeedback);
}

VC_REGISTER_COMPONENT(GUI_AutoDisableButtonWhenNoEnergy) {
    return ComponentDef<GUI_AutoDisableButtonWhenNoEnergy>("GUI_AutoDisableButtonWhenNoEnergy");
}

VC_REGISTER_COMPONENT(GUI_AutoSetCurrentEnergySlider) {
    return ComponentDef<GUI_AutoSetCurrentEnergySlider>("GUI_AutoSetCurrentEnergySlider")
        .Field("textCurrentEnergy", &GUI_AutoSetCurrentEnergySlider::textCurrentEnergy)
        .Field("textCurrentTimerLeft", &GUI_AutoSetCurrentEnergySlider::textCurrentTimerLeft);
}

VC_REGISTER_COMPONENT(GUI_Menu__Battle) {
    return ComponentDef<GUI_Menu__Battle>("GUI_Menu__Battle")
        .Field("worldBackground", &GUI_Menu__Battle::worldBackground)
        .Field("worldForeground", &GUI_Menu__Battle::worldForeground)
        .Field("worldName", &GUI_Menu__Battle::worldName)
        .Field("worldProgress", &GUI_Menu__Battle::worldProgress)
        .Field("buttonNext", &GUI_Menu__Battle::buttonNext)
        .Field("buttonPrevious", &GUI_Menu__Battle::buttonPrevious)
        .Op("DoGoPreviousWorld", &GUI_Menu__Battle::DoGoPreviousWorld)
        .Op("DoGoNextWorld", &GUI_Menu__Battle::DoGoNextWorld);
}
