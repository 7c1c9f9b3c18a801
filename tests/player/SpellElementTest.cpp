#include <gtest/gtest.h>

#include "platform/physics/Physics.h"
#include "platform/ui/ScreenSpace.h"
#include "platform/ui/Widgets.h"
#include "support/SpellsFixture.h"
#include "ui/GUI_PlayerSpellElement.h"

namespace {

class SpellElementTest : public SpellsFixture {
protected:
    Player_SpellElement* Slots() { return Hero()->GetComponent<Player_SpellElement>(); }
    std::pair<Element, Element> Held() {
        auto of = [](const SpellElementRef& s) { return s ? s->element : Element::None; };
        return {of(AppManager::currentElements[0]), of(AppManager::currentElements[1])};
    }
    bool ProjectilesPassObstacles() { return Physics::GetIgnoreLayerCollision(9, 11); }
};

TEST_F(SpellElementTest, CollectedElementsFillTheSlotsAndPushTheOldestOut) {
    DefineArena({});
    using E = Element;
    struct Case {
        E start0, start1;
        std::vector<E> collected;
        E end0, end1;
    };
    const Case cases[] = {
        {E::Fire, E::Ice, {E::Wind}, E::Ice, E::Wind},
        {E::Fire, E::Ice, {E::Wind, E::Wind}, E::Wind, E::Wind},
        {E::None, E::None, {E::Earth}, E::Earth, E::None},
        {E::None, E::None, {E::Earth, E::Fire}, E::Earth, E::Fire},
        {E::Fire, E::Ice, {E::Fire}, E::Ice, E::Fire},
        {E::Fire, E::Ice, {E::Fire, E::Fire}, E::Fire, E::Fire},
    };
    for (const auto& c : cases) {
        EnterArena(c.start0, c.start1);
        for (E e : c.collected)
            Slots()->DoAddElement(e);
        EXPECT_EQ(Held(), std::make_pair(c.end0, c.end1))
            << EnumName(c.start0) << "/" << EnumName(c.start1) << " + " << c.collected.size();
        engine->RunFrames(1);  // the hero's copy follows the shared pair
        EXPECT_EQ(Slots()->ElementAt(0), c.end0);
        EXPECT_EQ(Slots()->ElementAt(1), c.end1);
    }
    // Slots refer to the table's entries, so a saved pair finds today's templates.
    EXPECT_EQ(AppManager::currentElements[0], Entry(Element::Fire));
}

TEST_F(SpellElementTest, AnElementWithoutAnEntryIsRefusedWithAWarning) {
    DefineArena({});
    EnterArena(Element::Fire, Element::Ice);
    Slots()->DoAddElement(Element::None);
    EXPECT_EQ(Held(), std::make_pair(Element::Fire, Element::Ice));
    EXPECT_TRUE(log->Contains(LogLevel::Warning, "Hero targetElement is null: None"));
}

TEST_F(SpellElementTest, ARunStartsWithTheMenusPairOrFireForAnEmptySlot) {
    DefineArena({});
    AppManager::initialElements = {Entry(Element::Lightning), nullptr};
    AppManager::currentLevelRoomIndex = 0;
    engine->LoadScene("Game");
    engine->RunFrames(2);
    EXPECT_EQ(Held(), std::make_pair(Element::Lightning, Element::Fire));
}

// Two Ice slots let every hero projectile through obstacles; the rule is the physics'
// global matrix, so it is checked on every element collected and in every room.
TEST_F(SpellElementTest, AnIcePairLetsShotsThroughObstaclesUntilThePairBreaks) {
    DefineArena({{0, 0, 4}}, {{{0, 1, -3}, {4, 2, 1}}});
    EnterArena(Element::Ice, Element::Fire);
    Slots()->DoAddElement(Element::Ice);
    EXPECT_EQ(Held(), std::make_pair(Element::Fire, Element::Ice));
    EXPECT_FALSE(ProjectilesPassObstacles());
    // The obstacle between the hero and the enemy takes every shot.
    engine->RunFrames(120);
    EXPECT_TRUE(hits.empty());
    EXPECT_GT(Played("SFX_OBSTACLE_HIT"), 0);

    Slots()->DoAddElement(Element::Ice);
    EXPECT_EQ(Held(), std::make_pair(Element::Ice, Element::Ice));
    EXPECT_TRUE(ProjectilesPassObstacles());
    ASSERT_TRUE(engine->RunUntil([&] { return !hits.empty(); }, 2));

    Slots()->DoAddElement(Element::Fire);
    EXPECT_FALSE(ProjectilesPassObstacles());
    // A new room re-reads the pair, whatever was left set before.
    Physics::IgnoreLayerCollision(9, 11, true);
    EnterArena(Element::Ice, Element::Earth);
    EXPECT_FALSE(ProjectilesPassObstacles());
    EnterArena(Element::Ice, Element::Ice);
    EXPECT_TRUE(ProjectilesPassObstacles());
}

TEST_F(SpellElementTest, AnOrbFliesToTheSlotsAndOnlyThenChangesThem) {
    DefineArena({});
    EnterArena(Element::Fire, Element::Ice);
    Vector3 at = Hero()->transform().position() + Vector3{0, 0.5f, 0};
    Ref<Entity> orb = Instantiate("templates/pickups/orb_wind", at);
    ASSERT_TRUE(orb);
    ASSERT_TRUE(engine->RunUntil([&] { return Played("SFX_SPELLORB_PICKUP") > 0; }, 1));
    // The hero touches it with two colliders in the same step; it is taken once.
    EXPECT_EQ(Played("SFX_SPELLORB_PICKUP"), 1);
    EXPECT_FALSE(orb->GetComponent<Collider>()->enabled());
    engine->RunFrames(50);  // most of the icon's one-second flight
    EXPECT_EQ(Held(), std::make_pair(Element::Fire, Element::Ice));
    EXPECT_TRUE(orb);
    ASSERT_TRUE(engine->RunUntil([&] { return !orb; }, 1));
    EXPECT_EQ(Held(), std::make_pair(Element::Ice, Element::Wind));
    Entity* slots = GameManager::instance->guiSpellElement.get();
    Entity* burst = engine->Find("CFX_SPELL_CHANGE_R");
    ASSERT_TRUE(burst);
    // Where the slots are drawn, a little in front of the camera.
    auto drawn =
        ScreenSpace::WorldToCanvas(burst->transform().position(), ScreenSpace::CanvasOf(*slots));
    auto centre = ScreenSpace::WidgetCenterOn(*slots, ScreenSpace::CanvasOf(*slots));
    ASSERT_TRUE(drawn && centre);
    EXPECT_NEAR(drawn->x, centre->x, 1);
    EXPECT_NEAR(drawn->y, centre->y, 1);
    engine->RunFrames(1);
    EXPECT_FALSE(engine->FindObjectOfType<LerpToPosition2D>());  // the icon is gone too
}

TEST_F(SpellElementTest, TheDisplayShowsAnIconPerFilledSlot) {
    DefineArena({});
    EnterArena(Element::None, Element::None);
    auto* gui = engine->FindObjectOfType<GUI_PlayerSpellElement>();
    ASSERT_TRUE(gui);
    Image* slot0 = gui->spellSlot[0];
    Image* slot1 = gui->spellSlot[1];
    engine->RunFrames(1);
    EXPECT_FALSE(slot0->enabled());
    EXPECT_FALSE(slot1->enabled());
    Slots()->DoAddElement(Element::Earth);
    engine->RunFrames(2);
    EXPECT_TRUE(slot0->enabled());
    EXPECT_EQ(slot0->sprite.id, "icons/element_earth");
    EXPECT_FALSE(slot1->enabled());
    Slots()->DoAddElement(Element::Lightning);
    engine->RunFrames(2);
    EXPECT_TRUE(slot1->enabled());
    EXPECT_EQ(slot1->sprite.id, "icons/element_lightning");
}

// Designer data that the mixing relies on: each orb gives its own element, and the table's
// projectiles carry their own element's effect (the 25 pairs show what they do).
TEST_F(SpellElementTest, EveryOrbGivesTheElementOfItsEntry) {
    const auto& table = GameDataManager::instance->spellElementsData->spellElementList;
    int enabled = 0;
    for (const SpellElement& e : table) {
        if (!e.enabled) {
            EXPECT_TRUE(e.pickupTemplate.empty()) << EnumName(e.element);
            continue;
        }
        ++enabled;
        Entity* orb = Instantiate(e.pickupTemplate, {0, 0.5f, 20});
        ASSERT_TRUE(orb) << EnumName(e.element);
        auto* pickup = orb->GetComponent<Pickup_SpellElement>();
        ASSERT_TRUE(pickup) << EnumName(e.element);
        EXPECT_EQ(pickup->currentElement, e.element);
        EXPECT_TRUE(Instantiate(pickup->guiIconTemplate)) << EnumName(e.element);
        EXPECT_EQ(orb->layer, 13);
    }
    EXPECT_EQ(enabled, 5);
}

}  // namespace
