/*
 * Plays hits, heals, death, movement and pickups against a real hero in a loaded room, and reads
 * the outcome from AppManager, the sound list, the effect records and the log. Tests write the
 * hero's stats straight into AppManager and usually run a frame before acting, because the hero's
 * components work partly from copies refreshed each frame. Time is counted in frames of a sixtieth
 * of a second, so the frame counts are chosen to fall just before and just after an expected
 * moment.
 */
#include <gtest/gtest.h>

#include "platform/fx/Effects.h"
#include "player/Player_Movement.h"
#include "presentation/FlashManager.h"
#include "support/RunFixture.h"

namespace {

class HeroTest : public RunFixture {
protected:
    // The room is entered before the stats are written, so nothing done on entry can overwrite
    // them. Dodge and damage reduction are zeroed so that a hit removes exactly its amount unless
    // a test sets them again.
    void SetUp() override {
        RunFixture::SetUp();
        EnterRoom(1);
        hero = Hero()->GetComponent<Player_Health>();
        AppManager::playerCurrentMaxHealth = 500;
        AppManager::playerCurrentHealth = 500;
        AppManager::playerCurrentDodgeChance = 0;
        AppManager::passiveBuffCollisionDamageReduction = 0;
        engine->RunFrames(1);  // mirrors follow
    }
    int Health() const { return AppManager::playerCurrentHealth; }
    // Belongs to the scene loaded in SetUp; a test that loads another scene has to look the
    // component up again.
    Player_Health* hero = nullptr;
};

TEST_F(HeroTest, HitsRoundHalvesToEvenAndOnlyPercentHitsAreReduced) {
    struct Case {
        bool percent;
        float amount;
        float reduction;
        int removed;
    };
    // 10 percent of the maximum 500 is 50, and a reduction of 0.2 leaves 40. The last two rows are
    // exact halves: 12.5 goes down to 12 and 13.5 up to 14, both to the even neighbour.
    const Case cases[] = {
        {true, 10, 0.2f, 40},   // 50 reduced by 10
        {false, 50, 0.2f, 50},  // flat hits are not reduced
        {false, 12.5f, 0, 12},
        {false, 13.5f, 0, 14},
    };
    for (const auto& c : cases) {
        AppManager::playerCurrentHealth = 500;
        AppManager::passiveBuffCollisionDamageReduction = c.reduction;
        engine->RunFrames(1);
        if (c.percent)
            hero->DoTakeMaxHealthPercentDamage(c.amount);
        else
            hero->DoTakeFlatDamage(c.amount);
        EXPECT_EQ(500 - Health(), c.removed) << c.amount;
    }
}

TEST_F(HeroTest, DodgeChanceDecidesEveryRollAndADodgedHitLeavesNoTrace) {
    // Chances of 100 and 0 take the luck out of the roll, so the loops give the same result on
    // every run.
    AppManager::playerCurrentDodgeChance = 100;
    engine->RunFrames(1);
    size_t sounds = audio->played().size();
    for (int i = 0; i < 20; ++i)
        hero->DoTakeFlatDamage(30);
    EXPECT_EQ(Health(), 500);
    EXPECT_EQ(audio->played().size(), sounds);
    EXPECT_TRUE(log->Contains("DODGE!"));
    AppManager::playerCurrentDodgeChance = 0;
    engine->RunFrames(1);
    for (int i = 0; i < 5; ++i)
        hero->DoTakeFlatDamage(10);
    EXPECT_EQ(Health(), 450);
}

TEST_F(HeroTest, HealsClampLifestealHealsAPercentOfTheMaximum) {
    AppManager::playerCurrentHealth = 450;
    hero->DoHeal(1000);
    EXPECT_EQ(Health(), 500);
    AppManager::playerCurrentHealth = 100;
    // 2.5 percent of the maximum 500, not of the current 100, is 12.5, which rounds to the even 12
    // and gives 112.
    AppManager::playerCurrentLifestealPercent = 2.5f;  // 12.5 -> 12
    hero->DoCheckLifesteal();
    EXPECT_EQ(Health(), 112);
}

TEST_F(HeroTest, DeathStopsTheHeroAndReviveProtectsItForASecond) {
    // More than the 500 health available, so this also shows that health stops at 0 instead of
    // going negative.
    hero->DoTakeFlatDamage(600);
    EXPECT_EQ(Health(), 0);
    auto* move = Hero()->GetComponent<Player_Movement>();
    EXPECT_FALSE(move->enabled());
    EXPECT_FALSE(hero->myCollider->enabled());
    EXPECT_FALSE(Hero()->GetComponent<CharacterController>()->enabled());
    ASSERT_FALSE(effects->records().slowMotion.empty());
    EXPECT_FLOAT_EQ(effects->records().slowMotion.back().timeScale, 0.3f);
    // Counted here so that a second death, which would add another slow motion, can be told from
    // the first.
    const size_t slowed = effects->records().slowMotion.size();
    engine->RunFrames(40);  // the death's flash has faded
    ASSERT_NE(FlashManager::instance, nullptr);
    ASSERT_FALSE(FlashManager::instance->isLerping);
    hero->DoTakeFlatDamage(50);  // ignored: already at 0, so no flash and no second death
    EXPECT_EQ(Health(), 0);
    EXPECT_FALSE(FlashManager::instance->isLerping);
    EXPECT_EQ(effects->records().slowMotion.size(), slowed);
    hero->DoRevive();
    EXPECT_EQ(Health(), 500);
    EXPECT_TRUE(move->enabled());
    // The collider stays off after the revive while movement is already back: the hero can walk
    // but its collider takes no part in collisions until the protection ends.
    EXPECT_FALSE(hero->myCollider->enabled());
    EXPECT_TRUE(log->Contains("REVIVE!"));
    engine->RunUntil([&] { return hero->myCollider->enabled(); }, 3);
    EXPECT_TRUE(hero->myCollider->enabled());
    EXPECT_TRUE(Hero()->GetComponent<CharacterController>()->enabled());
}

TEST_F(HeroTest, TutorialRoomsCannotKillTheHero) {
    AppManager::isTutorialCleared = false;
    GameDataManager::instance->worldLevelsData->tutorialRoomList = {
        {true, RoomType::Tutorial, "test/room_a"}};
    GameDataManager::instance->worldLevelsData->nextTutorialIndex = 0;
    // LoadScene takes effect as frames run, hence the two frames before the room type is read.
    engine->LoadScene("Game");
    engine->RunFrames(2);
    ASSERT_EQ(LevelManager::instance->DoGetCurrentRoomType(), RoomType::Tutorial);
    // Fetched anew, since the hero of the previous scene went away with it.
    auto* h = Hero()->GetComponent<Player_Health>();
    AppManager::playerCurrentHealth = 30;
    engine->RunFrames(1);
    // 100 damage against 30 health would kill elsewhere; here health stops at 1 and movement stays
    // enabled.
    h->DoTakeFlatDamage(100);
    EXPECT_EQ(Health(), 1);
    EXPECT_TRUE(Hero()->GetComponent<Player_Movement>()->enabled());
}

TEST_F(HeroTest, MovementDeadZoneSpeedAndFootsteps) {
    auto* move = Hero()->GetComponent<Player_Movement>();
    auto* stick = engine->FindObjectOfType<VirtualJoystick>();
    AppManager::playerCurrentMovementSpeed = 10;
    // The dead zone ends at 0.2: 0.19 does not move the hero, while exactly 0.2 does, at 0.2 * 10
    // = 2 units per second.
    stick->SetAxes(0.19f, 0);
    engine->RunFrames(1);
    EXPECT_FALSE(move->isMoving);
    stick->SetAxes(0.2f, 0);
    engine->RunFrames(1);
    EXPECT_TRUE(move->isMoving);
    EXPECT_FLOAT_EQ(move->movement.x, 2);
    stick->Release();
    engine->RunFrames(1);
    EXPECT_FALSE(move->isMoving);  // at once, so the hero may shoot this frame

    auto footsteps = [&] {
        int n = 0;
        for (const auto& p : audio->played())
            n += p.clip == "SFX_FOOTSTEPS";
        return n;
    };
    int before = footsteps();
    // Starts the footstep timer from zero, so the frame counts below do not depend on the walking
    // done above.
    move->lastSFXFootstepInterval = 0;
    stick->SetAxes(0, 1);
    engine->RunFrames(29);  // 0.48 s of walking
    EXPECT_EQ(footsteps(), before);
    engine->RunFrames(2);
    EXPECT_EQ(footsteps(), before + 1);
    stick->Release();
    engine->RunFrames(30);  // standing keeps the count
    stick->SetAxes(0, 1);
    // The 31 walking frames before the pause and these 30 make about one second, enough for two
    // footsteps half a second apart.
    engine->RunFrames(30);
    EXPECT_EQ(footsteps(), before + 2);
    AppManager::playerCurrentMovementSpeed = 4;
    engine->RunFrames(1);
    EXPECT_FLOAT_EQ(move->movement.z, 4);
}

TEST_F(HeroTest, AHeroAboveTheFloorSinksWhileMoving) {
    auto* stick = engine->FindObjectOfType<VirtualJoystick>();
    Hero()->transform().SetPosition({0, 2, -5});
    stick->SetAxes(1, 0);
    // The stick points sideways only, so the drop in height comes from the movement itself and not
    // from the input. The floor at 0 must still hold the hero.
    engine->RunFrames(30);
    EXPECT_LT(Hero()->transform().position().y, 2);
    EXPECT_GE(Hero()->transform().position().y, 0);
}

TEST_F(HeroTest, PickupFlightsEndOnTime) {
    // An experience orb's icon lands 0.9 of its 0.125 s flight after it is sent, and only
    // then does the experience count.
    Entity* orb = Instantiate("templates/pickups/exp", {2, 0.4f, 0});
    auto* exp = orb->GetComponent<Pickup_Exp>();
    exp->expWorth = 5;
    int levelBefore = AppManager::playerCurrentLevel;
    int expBefore = AppManager::playerCurrentEXP;
    // A Ref turns false once its entity is destroyed, which makes it safe to test after the orb
    // has landed.
    Ref<Entity> orbRef = orb;
    exp->DoGoToPlayer(0);
    // The flight lands after 0.9 * 0.125 = 0.1125 s: six frames are 0.1 s, still short of it, and
    // eight are 0.133 s, past it.
    engine->RunFrames(6);  // 0.1 s
    EXPECT_TRUE(orbRef);
    EXPECT_EQ(AppManager::playerCurrentEXP, expBefore);
    engine->RunFrames(2);
    EXPECT_FALSE(orbRef);
    // A gain can fill the bar and raise the level, leaving any number of points behind, so a
    // change in either value counts.
    EXPECT_TRUE(AppManager::playerCurrentEXP != expBefore ||
                AppManager::playerCurrentLevel != levelBefore);

    // Loot flies through the world and ends on the hero raised by 0.5, even as it walks.
    Entity* core = Instantiate("templates/pickups/core_hat", {4, 0.5f, 4});
    Ref<Entity> coreRef = core;
    Vector3 last;
    core->GetComponent<Pickup_Loot>()->DoLerpToPlayer(0);
    // Moved after the flight has been sent, so the loot reaches the hero only if it follows the
    // target rather than the point where it began.
    Hero()->transform().SetPosition({-3, 0, -6});
    int frames = 0;
    for (; frames < 90 && coreRef; ++frames) {
        // Read before each frame, because the entity is gone after the one that ends the flight;
        // it keeps the last place the loot was seen.
        if (coreRef) last = coreRef->transform().position();
        engine->RunFrames(1);
    }
    EXPECT_FALSE(coreRef);
    EXPECT_NEAR(frames, 61, 2);  // one second of flight
    Vector3 target = Hero()->transform().position() + Vector3{0, 0.5f, 0};
    EXPECT_LT((last - target).magnitude(), 1e-3f);
    EXPECT_TRUE(log->Contains("Pickup loot = "));
}

TEST_F(HeroTest, EaseOutIconEndsEarlyShortOfItsTarget) {
    Entity* icon = engine->CreateEntity("icon");
    auto* lerp = icon->AddComponent<LerpToPosition2D>();
    Ref<Entity> iconRef = icon;
    bool ended = false;
    float endX = 0;
    // Ease-out ends at 0.9 of its duration, here 0.45 s, which lies between the 26 and 28 frames
    // run below. The callback can still read the icon's position, so it runs before the icon is
    // destroyed.
    lerp->DoActivate({0, 0, 0}, {10, 0, 0}, LerpType::LerpEaseOut, 0.5f, [&] {
        ended = true;
        endX = iconRef->transform().position().x;
    });
    engine->RunFrames(26);  // 0.433 s
    EXPECT_FALSE(ended);
    engine->RunFrames(2);  // past 0.45 s
    EXPECT_TRUE(ended);
    EXPECT_GT(endX, 9);
    EXPECT_FALSE(iconRef);  // the icon removes itself when it lands
}

TEST_F(HeroTest, TouchingAnOrbOnTheFloorPlaysItsReactionButCountsNothing) {
    // Placed within reach of the hero, so the touch comes from the physics step and not from a
    // direct call.
    Entity* orb = Instantiate("templates/pickups/exp",
                              Hero()->transform().position() + Vector3{0, 0.4f, 0.3f});
    int exp = AppManager::playerCurrentEXP;
    engine->RunFrames(5);
    EXPECT_FALSE(orb->GetComponent<Collider>()->enabled());
    EXPECT_EQ(AppManager::playerCurrentEXP, exp);
}

}  // namespace
