/*
 * Runs the spell mixing menu headlessly and checks how two element slots are loaded, shown, edited
 * and saved. A test seeds the in-memory store, opens the menu from a template, clicks buttons by
 * path and advances the engine by whole frames, because a choice takes effect only once the
 * panel's closing animation has ended. Results are read from three places: the menu's widgets, the
 * static AppManager::initialElements and the store. Seeding must come before Open, since the
 * stored names are expected to be in effect as soon as it returns.
 */
#include <gtest/gtest.h>

#include "core/AppManager.h"
#include "platform/anim/Animator.h"
#include "platform/engine/Api.h"
#include "platform/engine/DataAsset.h"
#include "platform/engine/Services.h"
#include "platform/ui/Widgets.h"
#include "ui/GUI_Menu_SpellMix.h"

namespace {

class SpellMixTest : public ::testing::Test {
protected:
    void SetUp() override {
        // AppManager's elements are static and outlive the fixture, so they are reset both here
        // and in TearDown to keep one test's choices out of the next.
        AppManager::ResetToInitialValues();
        DataAssets::Clear();
        TemplateLibrary::Get().ClearCache();
        Services::SetStore(store);
    }
    void TearDown() override {
        Services::Reset();
        AppManager::ResetToInitialValues();
    }
    GUI_Menu_SpellMix* Open(const std::string& id = "templates/ui/spell_mix") {
        root = Instantiate(id);
        return root ? root->GetComponent<GUI_Menu_SpellMix>() : nullptr;
    }
    // Needs a successful Open first, as the path is resolved from root. An unknown path gives
    // false, so ASSERT_TRUE stops the test at a mistyped name.
    bool Press(const std::string& path) {
        Transform* t = root->transform().Find(path);
        return t && t->entity().GetComponent<Button>()->Click();
    }
    // An unset slot reads as None, so a comparison fails cleanly instead of dereferencing null.
    Element Initial(int slot) const {
        return AppManager::initialElements[slot] ? AppManager::initialElements[slot]->element
                                                 : Element::None;
    }
    std::string Tooltip(GUI_Menu_SpellMix* m, int slot) {
        return m->selectedSpellTooltip[slot]->text;
    }

    // The fixture keeps its own handle to the store given to Services, which lets a test seed
    // values and read back what the menu wrote. GoogleTest builds a new fixture per test, so each
    // starts with an empty store.
    std::shared_ptr<ISettingsStore> store = MakeMemorySettingsStore();
    Engine engine;
    Entity* root = nullptr;
};

TEST_F(SpellMixTest, StoredNamesReadIgnoringCaseAndAPairShowsTheStrongTooltip) {
    store->SetString("element0", "lightning");
    store->SetString("element1", "LIGHTNING");
    GUI_Menu_SpellMix* mix = Open();
    ASSERT_TRUE(mix);
    EXPECT_EQ(Initial(0), Element::Lightning);
    EXPECT_EQ(Initial(1), Element::Lightning);
    // Both slots hold Lightning, so slot 0's element supplies the expected text for both: level 1
    // in slot 0, level 2 in slot 1.
    const SpellElement& e = *AppManager::initialElements[0];
    EXPECT_EQ(Tooltip(mix, 0), e.tooltipLevel1);
    EXPECT_EQ(Tooltip(mix, 1), e.tooltipLevel2);
    EXPECT_EQ(mix->selectedSpellImage[1]->sprite.id, "icons/element_lightning");
}

TEST_F(SpellMixTest, MissingOrUnknownNamesStartWithFire) {
    // element0 is left missing and element1 holds an unknown name, covering both fallbacks. The
    // two Fires then form a pair, hence the level 2 tooltip in slot 1.
    store->SetString("element1", "Plasma");
    GUI_Menu_SpellMix* mix = Open();
    EXPECT_EQ(Initial(0), Element::Fire);
    EXPECT_EQ(Initial(1), Element::Fire);
    EXPECT_EQ(Tooltip(mix, 1), AppManager::initialElements[1]->tooltipLevel2);
}

TEST_F(SpellMixTest, OpeningTheOtherSlotClosesTheFirstAndTheChoiceLandsInTheSecond) {
    GUI_Menu_SpellMix* mix = Open();
    auto* panel = root->GetComponent<Animator>();
    ASSERT_TRUE(Press("Slot0"));
    engine.RunFrames(1);
    EXPECT_EQ(mix->currentIndex, 0);
    EXPECT_TRUE(panel->GetBool("open"));
    engine.RunFrames(20);

    ASSERT_TRUE(Press("Slot1"));
    EXPECT_FALSE(panel->GetBool("open"));  // closed first...
    EXPECT_EQ(mix->currentIndex, 0);
    engine.RunFrames(1);  // ...and open for slot 1 at the end of the same frame
    EXPECT_TRUE(panel->GetBool("open"));
    EXPECT_EQ(mix->currentIndex, 1);
    EXPECT_EQ(root->GetComponent<Image>()->sprite.id, "icons/spellmix_slot1");
    engine.RunFrames(30);  // whatever the first close left behind has played out
    EXPECT_EQ(mix->currentIndex, 1);

    ASSERT_TRUE(Press("Panel/ChooseIce"));
    EXPECT_EQ(Initial(1), Element::Fire);  // taken when the panel has closed
    engine.RunFrames(30);
    EXPECT_EQ(Initial(1), Element::Ice);
    EXPECT_EQ(Initial(0), Element::Fire);
    EXPECT_EQ(store->GetString("element1"), "Ice");
    // Slot 0 shows Fire only as a default; saving slot 1 must not write that default to the store.
    EXPECT_FALSE(store->HasKey("element0"));
    EXPECT_EQ(mix->currentIndex, -1);
    EXPECT_EQ(root->GetComponent<Image>()->sprite.id, "icons/spellmix_confirmed");
    // Ice beside Fire is no longer a pair, so slot 1 drops back to the level 1 text.
    EXPECT_EQ(Tooltip(mix, 1), AppManager::initialElements[1]->tooltipLevel1);
}

// A panel whose close always plays to its end: the end of the close that made way for the
// second slot arrives while that slot is being edited, and must not cancel the edit.
TEST_F(SpellMixTest, ALateEndOfTheFirstCloseKeepsTheSecondSlotsEdit) {
    // The exitTime of 1 on closing to shown makes a reopened panel wait for the whole clip, so the
    // OnPanelClosed event at 0.3, the clip's very end, is reached even though open is already true
    // again.
    AnimatorLibrary::Get().Define("test/slow_close", Json::parse(R"({
        "parameters": {"open": "bool"},
        "clips": {"closing": {"length": 0.3, "events": [{"time": 0.3, "op": "OnPanelClosed"}],
                              "tracks": [{"path": "Panel", "property": "scale",
                                          "keys": [[0, [1, 1, 1]], [0.3, [0, 0, 0]]]}]}},
        "layers": [{"defaultState": "shut",
                    "states": {"shut": {}, "shown": {}, "closing": {"clip": "closing"}},
                    "transitions": [
                        {"from": "shut", "to": "shown", "conditions": [{"param": "open", "value": true}]},
                        {"from": "shown", "to": "closing", "conditions": [{"param": "open", "value": false}]},
                        {"from": "closing", "to": "shown", "exitTime": 1,
                         "conditions": [{"param": "open", "value": true}]},
                        {"from": "closing", "to": "shut", "exitTime": 1}]}]})"));
    std::string error;
    // Reuses the real menu template and swaps just the controller, under a separate id. The
    // component is addressed by position, so reordering the template's components means updating
    // the index.
    auto j = LoadJsonFile(AssetPaths::JsonFile("templates/ui/spell_mix"), error);
    ASSERT_TRUE(j) << error;
    (*j)["components"][1]["controller"] = "test/slow_close";
    TemplateLibrary::Get().Define("test/spell_mix", *j);
    GUI_Menu_SpellMix* mix = Open("test/spell_mix");
    ASSERT_TRUE(Press("Slot0"));
    // Gives the panel time to reach shown, the only state from which closing can start.
    engine.RunFrames(5);
    ASSERT_TRUE(Press("Slot1"));
    engine.RunFrames(30);  // the first close has ended meanwhile
    EXPECT_EQ(mix->currentIndex, 1);
    // The stale close event has passed without ending the edit; the close started by this choice
    // must still store Earth in slot 1.
    ASSERT_TRUE(Press("Panel/ChooseEarth"));
    engine.RunFrames(30);
    EXPECT_EQ(Initial(1), Element::Earth);
    EXPECT_EQ(store->GetString("element1"), "Earth");
}

}  // namespace
