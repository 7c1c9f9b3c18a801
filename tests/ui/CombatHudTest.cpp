#include <gtest/gtest.h>

#include <map>

#include "core/AppManager.h"
#include "enemies/EnemyAI_Basic.h"
#include "enemies/Enemy_Health.h"
#include "platform/engine/Api.h"
#include "platform/render/Camera.h"
#include "platform/render/Font.h"
#include "platform/render/WorldLabels.h"
#include "platform/ui/Widgets.h"
#include "player/Player_Health.h"
#include "ui/GUI_DamageText.h"
#include "ui/GUI_Health.h"

namespace {

class CombatHudTest : public ::testing::Test {
protected:
    void SetUp() override {
        AppManager::ResetToInitialValues();
        TemplateLibrary::Get().ClearCache();
        InstallCombatHud();
    }
    void TearDown() override {
        Enemy_Health::assignHealthBar = nullptr;
        Enemy_Health::showDamageNumber = nullptr;
        Player_Health::showDamageNumber = nullptr;
        AppManager::ResetToInitialValues();
    }

    // The main screen layer with three widgets before the place enemy bars take.
    Entity* MakeCanvas() {
        Entity* canvas = engine.CreateEntity("Canvas");
        canvas->tag = "canvasmain";
        for (const char* name : {"A", "B", "C", "D"})
            engine.CreateEntity(name)->transform().SetParent(canvas, false);
        return canvas;
    }

    Enemy_Health* SpawnEnemy(int maxHealth) {
        Json e = Json::parse(R"({
            "name": "Slime", "tag": "enemy",
            "components": [{"type": "EnemyAI_Basic"},
                           {"type": "Enemy_Health", "enemyName": "Slime",
                            "guiHealthYOffset": 2.5,
                            "guiHealthTemplate": "templates/ui/hud_boss_health",
                            "guiDamageTextTemplate": "templates/ui/damage_text"}]})");
        e["components"][1]["maxHealth"] = maxHealth;
        TemplateLibrary::Get().Define("test/slime", e);
        Entity* enemy = Instantiate("test/slime", {4, 0, 7});
        return enemy ? enemy->GetComponent<Enemy_Health>() : nullptr;
    }

    std::vector<GUI_DamageText*> Numbers() { return engine.FindObjectsOfType<GUI_DamageText>(); }

    static bool IsNumber(const WorldLabel& l) {
        Entity* parent = l.entity->transform().parentEntity();
        return parent && parent->GetComponent<GUI_DamageText>();
    }

    // Every number readable: inside the play area (so clear of the HUD above it), a space apart
    // from the others, off every bar and name.
    static void ExpectNumbersClear(const std::vector<WorldLabel>& labels,
                                   const Camera::ScreenBox& area, size_t count) {
        std::vector<Rect> numberRects, plateRects;
        for (const WorldLabel& l : labels)
            (IsNumber(l) ? numberRects : plateRects).push_back(l.rect);
        ASSERT_EQ(numberRects.size(), count);
        // Numbers side by side must not read as one: a little space between them.
        auto overlap = [](const Rect& a, const Rect& b, float gap = 0) {
            return a.x < b.x + b.width + gap && b.x < a.x + a.width + gap &&
                   a.y < b.y + b.height + gap && b.y < a.y + a.height + gap;
        };
        for (size_t i = 0; i < numberRects.size(); ++i) {
            const Rect& r = numberRects[i];
            // Moved onto an edge, a rectangle may miss it by float rounding.
            EXPECT_GE(r.x, area.left - 0.01f);
            EXPECT_LE(r.x + r.width, area.right + 0.01f);
            EXPECT_GE(r.y, area.bottom - 0.01f);
            EXPECT_LE(r.y + r.height, area.top + 0.01f);
            for (size_t j = i + 1; j < numberRects.size(); ++j)
                EXPECT_FALSE(overlap(r, numberRects[j], 0.2f * r.height))
                    << "numbers " << i << " and " << j;
            for (const Rect& p : plateRects)
                EXPECT_FALSE(overlap(r, p)) << "number " << i;
        }
    }

    Engine engine;
};

// The number of a hit: text, colour and size by element, critical mark and instant kill.
TEST_F(CombatHudTest, DamageNumberShowsElementCriticalAndInstantKill) {
    const Color yellow{255 / 255.0f, 235 / 255.0f, 4 / 255.0f, 1};
    const Color templateColour{0.2f, 0.4f, 0.6f, 1};
    struct Case {
        int damage;
        Element element;
        bool critical;
        const char* text;
        Color colour;
        int sizeFactor;
    } cases[] = {
        {240, Element::Fire, false, "240", Color::red(), 1},
        {240, Element::Fire, true, "240", Color::red(), 2},
        {0, Element::None, false, "0", Color::white(), 1},
        {17, Element::Ice, false, "17", {0, 1, 1, 1}, 1},
        {17, Element::Wind, true, "17", Color::green(), 2},
        {9, Element::Lightning, false, "9", yellow, 1},
        {9, Element::Earth, false, "9", {0.5f, 0.5f, 0.5f, 1}, 1},
        {9, Element::Soul, false, "9", templateColour, 1},
        {Enemy_Health::kInstantKillDamage, Element::Ice, false, "HEADSHOT", {0, 1, 1, 1}, 2},
        {Enemy_Health::kInstantKillDamage, Element::Fire, true, "HEADSHOT", Color::red(), 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text + std::string(" element ") + EnumName(c.element));
        ScopedLogCapture log;
        Entity* n = Instantiate("templates/ui/damage_text");
        ASSERT_NE(n, nullptr);
        auto* gui = n->GetComponent<GUI_DamageText>();
        ASSERT_TRUE(gui && gui->text);
        gui->text->color = templateColour;
        const int base = gui->text->fontSize;
        gui->DoUpdateDamage(c.damage, c.element, c.critical);
        EXPECT_EQ(gui->text->text, c.text);
        EXPECT_EQ(gui->text->color, c.colour);
        EXPECT_EQ(gui->text->fontSize, base * c.sizeFactor);
        EXPECT_EQ(log->Contains("HEADSHOT"), c.damage == Enemy_Health::kInstantKillDamage);
        engine.Destroy(n);
    }
}

// Spread over many numbers, the offsets fill the whole range and never leave it.
TEST_F(CombatHudTest, DamageNumberOffsetStaysInsideItsRange) {
    Random::InitState(7);
    const Vector3 at{1, 0.5f, -2};
    for (float minY : {3.0f, 0.5f}) {
        float lowX = 1e9f, highX = -1e9f, lowY = 1e9f, highY = -1e9f;
        for (int i = 0; i < 400; ++i) {
            Entity* n = Instantiate("templates/ui/damage_text");
            auto* gui = n->GetComponent<GUI_DamageText>();
            gui->DoUpdatePosition(at, minY);
            Vector3 d = n->transform().position() - at;
            lowX = std::min(lowX, d.x), highX = std::max(highX, d.x);
            lowY = std::min(lowY, d.y), highY = std::max(highY, d.y);
            EXPECT_FLOAT_EQ(d.z, 0);
            engine.Destroy(n);
        }
        EXPECT_GE(lowX, -2.0f);
        EXPECT_LE(highX, 2.0f);
        EXPECT_GE(lowY, minY - 1e-4f);
        EXPECT_LE(highY, minY + 2 + 1e-4f);
        EXPECT_LT(lowX, -1.8f);
        EXPECT_GT(highX, 1.8f);
        EXPECT_LT(lowY, minY + 0.2f);
        EXPECT_GT(highY, minY + 1.8f);
        engine.RunFrames(1);
    }
}

// A number lives as long as its animation, in game time: a pause holds it on screen.
TEST_F(CombatHudTest, DamageNumberGoesWhenItsAnimationEndsAndWaitsOutAPause) {
    Enemy_Health* enemy = SpawnEnemy(100);
    ASSERT_NE(enemy, nullptr);
    engine.RunFrames(1);
    enemy->DoTakeDamage(10);
    enemy->DoTakeDamage(12, Element::Fire, true);
    ASSERT_EQ(Numbers().size(), 2u);
    EXPECT_EQ(Numbers()[1]->text->text, "12");
    engine.RunFrames(30);  // half a second
    EXPECT_EQ(Numbers().size(), 2u);
    Time::SetTimeScale(0);
    engine.RunFrames(120);
    EXPECT_EQ(Numbers().size(), 2u);
    Time::SetTimeScale(1);
    engine.RunFrames(30);
    EXPECT_TRUE(Numbers().empty());
}

// The hero's hits are white, plain and at least its offset high over it.
TEST_F(CombatHudTest, HeroHitShowsAWhiteNumberOverTheHero) {
    Entity* hero = engine.CreateEntity("Hero");
    hero->tag = "Player";
    hero->transform().SetPosition({2, 0, 3});
    auto* health = hero->AddComponent<Player_Health>();
    health->guiHealthYOffset = 3;
    health->guiDamageTextTemplate = TemplateRef{"templates/ui/damage_text"};
    engine.RunFrames(1);
    health->DoTakeFlatDamage(35, false);
    auto numbers = Numbers();
    ASSERT_EQ(numbers.size(), 1u);
    EXPECT_EQ(numbers[0]->text->text, "35");
    EXPECT_EQ(numbers[0]->text->color, Color::white());
    float dy = numbers[0]->transform().position().y - 0;
    EXPECT_GE(dy, 3.0f);
    EXPECT_LE(dy, 5.0f);
}

// An enemy's bar joins the main layer, follows current over maximum health, and goes in the
// frame the health reaches 0.
TEST_F(CombatHudTest, EnemyBarFollowsHealthAndGoesAtZero) {
    Entity* canvas = MakeCanvas();
    AppManager::enemiesHealthBonusPercentCurrent = 0;
    Enemy_Health* enemy = SpawnEnemy(100);
    engine.RunFrames(2);
    auto bars = engine.FindObjectsOfType<GUI_Health>();
    ASSERT_EQ(bars.size(), 1u);
    Ref<GUI_Health> bar = bars[0];
    EXPECT_EQ(bar->transform().parentEntity(), canvas);
    EXPECT_EQ(bar->transform().GetSiblingIndex(), GUI_Health::kCanvasSiblingIndex);
    EXPECT_EQ(bar->textEnemyName->text, "Slime");
    EXPECT_FLOAT_EQ(bar->slider->value, 1);

    enemy->DoTakeDamage(50);
    engine.RunFrames(1);
    EXPECT_FLOAT_EQ(bar->slider->value, 0.5f);
    EXPECT_EQ(bar->text->text, "50");

    // A larger maximum (the room's health bonus) shows at once as a shorter bar.
    AppManager::enemiesHealthBonusPercentCurrent = 60;
    enemy->maxHealth = 100;
    enemy->DoUpdateMaxHealth();
    enemy->currentHealth = 40;
    engine.RunFrames(1);
    EXPECT_FLOAT_EQ(bar->slider->value, 0.25f);
    EXPECT_EQ(bar->text->text, "40");
    // The bar follows the enemy at its offset.
    Vector3 d = bar->transform().position() - enemy->transform().position();
    EXPECT_NEAR(d.y, 2.5f, 1e-4f);

    enemy->DoTakeDamage(1000);
    engine.RunFrames(1);
    EXPECT_FALSE(bar);
    EXPECT_TRUE(enemy->isKilled());
}

// An enemy gone before its health ran out leaves its bar; a bar that is part of the enemy's
// own tree takes the whole tree with it.
TEST_F(CombatHudTest, EnemyBarOutlivesARemovedEnemyAndCanTakeItsRoot) {
    MakeCanvas();
    Enemy_Health* enemy = SpawnEnemy(80);
    engine.RunFrames(2);
    Ref<GUI_Health> bar = engine.FindObjectOfType<GUI_Health>();
    ASSERT_TRUE(bar);
    engine.Destroy(&enemy->entity());
    engine.RunFrames(3);
    EXPECT_TRUE(bar);

    Entity* root = engine.CreateEntity("Boss");
    Entity* holder = engine.CreateEntity("BarHolder");
    holder->transform().SetParent(root, false);
    auto* own = holder->AddComponent<GUI_Health>();
    own->destroyRootOnDestroy = true;
    Enemy_Health* boss = SpawnEnemy(30);
    own->health = boss;
    engine.RunFrames(2);
    EXPECT_EQ(holder->transform().parentEntity(), root);  // stays in its tree
    Ref<Entity> rootRef = root;
    boss->DoTakeDamage(30);
    engine.RunFrames(1);
    EXPECT_FALSE(rootRef);
}

// The hero's bar shows the hero's health, its maximum changing and its death.
TEST_F(CombatHudTest, HeroBarFollowsHealthMaximumAndDeath) {
    Entity* bar = engine.CreateEntity("HeroBar");
    auto* slider = bar->AddComponent<Slider>();
    auto* text = bar->AddComponent<Text>();
    auto* gui = bar->AddComponent<GUI_PlayerHealth>();
    gui->slider = slider;
    gui->text = text;
    engine.RunFrames(2);  // the hero comes later than the bar
    Entity* hero = engine.CreateEntity("Hero");
    hero->tag = "Player";
    hero->AddComponent<Player_Health>();
    engine.RunFrames(1);  // the hero starts the run at full health
    EXPECT_FLOAT_EQ(slider->value, 1);
    struct Case {
        int current, max;
        float value;
        const char* label;
    } cases[] = {{600, 600, 1, "600"},
                 {150, 600, 0.25f, "150"},
                 {150, 750, 0.2f, "150"},
                 {0, 750, 0, "0"},
                 {10, 0, 0, "10"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        AppManager::playerCurrentHealth = c.current;
        AppManager::playerCurrentMaxHealth = c.max;
        engine.RunFrames(2);
        EXPECT_FLOAT_EQ(slider->value, c.value);
        EXPECT_EQ(text->text, c.label);
    }
}

}  // namespace

// A burst of hits on a boss struck at one spot: every number is readable, none on another or
// on the boss's name and bar, all inside the play area, also when the plate is right under the
// HUD and the numbers cannot go above it. A newer number finds room around the older ones,
// which keep their places.
TEST_F(CombatHudTest, BurstOfNumbersStacksClearOfEachOtherAndTheBossPlate) {
    FontAtlas font;
    std::string error;
    ASSERT_TRUE(font.Load(error)) << error;
    constexpr float kW = 540, kH = 960;
    Entity* camera = engine.CreateEntity("Camera");
    camera->tag = "MainCamera";
    auto* cam = camera->AddComponent<Camera>();
    MakeCanvas();
    Enemy_Health* boss = SpawnEnemy(100000);
    ASSERT_NE(boss, nullptr);
    camera->transform().SetPosition({4, 9, -1});
    camera->transform().SetRotation(
        Quaternion::LookRotation(Vector3{4, 2.5f, 7} - Vector3{4, 9, -1}));
    engine.RunFrames(2);
    for (int i = 0; i < 6; ++i)
        boss->DoTakeDamage(340);
    engine.RunFrames(1);
    ASSERT_EQ(engine.FindObjectsOfType<GUI_Health>().size(), 1u);
    Entity* plate = &engine.FindObjectsOfType<GUI_Health>()[0]->entity();
    auto numbers = Numbers();
    ASSERT_EQ(numbers.size(), 6u);
    // Struck at the same spot, just over the bar.
    for (GUI_DamageText* n : numbers)
        n->transform().SetPosition(plate->transform().position() + Vector3{0, 0.2f, 0});

    const Mat4 view = Mat4::View(camera->transform().position(), camera->transform().rotation());
    const Mat4 proj = Mat4::Perspective(cam->fieldOfView, kW / kH, cam->nearClip, cam->farClip);
    const float plateTop =
        ProjectToScreen(proj * view, view, plate->transform().position(), kW, kH).pixels.y + 40;
    for (float top : {kH * 0.8f, plateTop}) {
        SCOPED_TRACE("play area top " + std::to_string(top));
        const Camera::ScreenBox area{10, kW - 10, 10, top};
        auto labels =
            LayoutWorldLabels(engine, {proj * view, view, cam->fieldOfView, kW, kH, area}, font);
        ASSERT_GT(std::count_if(labels.begin(), labels.end(),
                                [](const WorldLabel& l) { return !IsNumber(l); }),
                  0);
        ExpectNumbersClear(labels, area, 6);
    }

    HeldPlaces held;
    const WorldView at{proj * view, view, cam->fieldOfView, kW, kH, {10, kW - 10, 10, kH * 0.8f}};
    std::map<Entity*, Rect> before;
    for (const WorldLabel& l : LayoutWorldLabels(engine, at, font, &held))
        if (IsNumber(l)) before[l.entity] = l.rect;
    boss->DoTakeDamage(340);
    Numbers().back()->transform().SetPosition(numbers[0]->transform().position());
    int seen = 0;
    for (const WorldLabel& l : LayoutWorldLabels(engine, at, font, &held)) {
        if (!IsNumber(l)) continue;
        ++seen;
        if (auto was = before.find(l.entity); was != before.end()) {
            EXPECT_FLOAT_EQ(l.rect.x, was->second.x);
            EXPECT_FLOAT_EQ(l.rect.y, was->second.y);
        }
    }
    EXPECT_EQ(seen, 7);
}

// A burst of hits on the hero, whose bar is in the HUD: its numbers, at their own random places
// over it, come out readable inside the play area at every window shape, with the hero in the
// middle or by the side wall, also right under the HUD where they cannot rise above it.
TEST_F(CombatHudTest, BurstOfHitsOnTheHeroStacksClearOfEachOtherAndTheHud) {
    FontAtlas font;
    std::string error;
    ASSERT_TRUE(font.Load(error)) << error;
    Entity* camera = engine.CreateEntity("Camera");
    camera->tag = "MainCamera";
    auto* cam = camera->AddComponent<Camera>();
    MakeCanvas();
    const Vector3 at{2, 0, 3};
    Entity* hero = engine.CreateEntity("Hero");
    hero->tag = "Player";
    hero->transform().SetPosition(at);
    auto* health = hero->AddComponent<Player_Health>();
    health->guiDamageTextTemplate = TemplateRef{"templates/ui/damage_text"};
    Random::InitState(3);
    engine.RunFrames(1);
    for (int damage : {35, 12, 35, 8, 24, 35, 35, 12, 35, 8, 24, 35})
        health->DoTakeFlatDamage(float(damage), false);
    engine.RunFrames(1);
    ASSERT_EQ(Numbers().size(), 12u);

    // As the room's camera looks down on the hero, moved sideways to put the hero where wanted.
    const Quaternion turn = Quaternion::Euler(50, 0, 0);
    const Vector3 over = at + Vector3{0, 9.5f, -8};
    for (Vector2 size : {Vector2{540, 960}, Vector2{390, 844}, Vector2{1280, 720}}) {
        const Mat4 proj =
            Mat4::Perspective(cam->fieldOfView, size.x / size.y, cam->nearClip, cam->farClip);
        auto screen = [&](float dx, Vector3 p) {
            Mat4 view = Mat4::View(over + Vector3{dx, 0, 0}, turn);
            return ProjectToScreen(proj * view, view, p, size.x, size.y).pixels;
        };
        const Camera::ScreenBox area{0.04f * size.x, 0.96f * size.x, 0.04f * size.y, 0};
        for (float heroX : {size.x / 2, area.left + 0.04f * size.x}) {
            // Across the screen is linear in the camera's sideways move.
            float x0 = screen(0, at).x, x1 = screen(1, at).x;
            float dx = (heroX - x0) / (x1 - x0);
            const Mat4 view = Mat4::View(over + Vector3{dx, 0, 0}, turn);
            const float head = screen(dx, at + Vector3{0, 2, 0}).y;
            for (float top : {size.y * 0.8f, head + 30}) {
                SCOPED_TRACE(std::to_string(int(size.x)) + "x" + std::to_string(int(size.y)) +
                             ", hero at x " + std::to_string(int(heroX)) + ", play area top " +
                             std::to_string(int(top)));
                Camera::ScreenBox below = area;
                below.top = top;
                ExpectNumbersClear(
                    LayoutWorldLabels(
                        engine, {proj * view, view, cam->fieldOfView, size.x, size.y, below}, font),
                    below, 12);
            }
        }
    }
}
