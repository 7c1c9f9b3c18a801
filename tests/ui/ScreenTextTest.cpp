// Every screen of the game at the three window sizes we check: no label is drawn smaller than
// the least text size, no two labels a player sees together overlap, and none is drawn over a
// picture without a plate of its own.

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "core/AppManager.h"
#include "core/GameDataManager.h"
#include "online/GUI_Revive.h"
#include "platform/render/Font.h"
#include "platform/render/Icons.h"
#include "platform/ui/ScreenSpace.h"
#include "platform/ui/UiLayout.h"
#include "platform/ui/Widgets.h"
#include "run/GameManager.h"
#include "run/MenuManager.h"
#include "support/GameFixture.h"
#include "ui/GUI_LevelUpSkills.h"

namespace {

struct Size {
    float width, height;
};
const Size kSizes[] = {{540, 960}, {390, 844}, {1280, 720}};

// One visible label as measured in a single pass of Check. The entity pointer serves to look up
// its drawing order and its path in failures.
struct Ink {
    Entity* entity;
    std::string text;
    Rect box;   // window pixels of the glyphs as laid out
    int group;  // labels under the same full-screen panel (or none) are seen together
};

// Climbs from the entity to its root, putting each parent's name in front, so a failure names the
// label as "Canvas/HUD/Gold".
std::string PathOf(const Entity* e) {
    std::string p = e->name;
    for (const Entity* q = e->transform().parentEntity(); q; q = q->transform().parentEntity())
        p = q->name + "/" + p;
    return p;
}

// An icon drawn of parts, as the renderer places them in its rectangle.
struct Picture {
    Entity* entity;
    std::vector<Rect> shapes;  // window pixels
    int group;
};

// Parts are given as fractions of a square centred in the rectangle, whose side is the shorter
// edge. For a 100 by 60 rectangle at 0,0 the square is 60 wide and starts at x 20, so a part with
// x 0.5 and w 0.25 starts at 50 and is 15 wide. A style that is not plain adds the whole square as
// a shape of its own.
std::vector<Rect> PictureShapes(const std::string& sprite, const Rect& px) {
    const IconStyle& style = IconFor(sprite);
    float side = std::min(px.width, px.height);
    Rect sq{px.x + (px.width - side) / 2, px.y + (px.height - side) / 2, side, side};
    std::vector<Rect> shapes;
    if (!style.plain) shapes.push_back(sq);
    for (const IconStyle::Part& part : style.parts)
        shapes.push_back(
            {sq.x + part.x * side, sq.y + part.y * side, part.w * side, part.h * side});
    return shapes;
}

// The shared width and height go negative when the boxes are apart. Both must exceed the slack, so
// boxes that share a strip 1 pixel wide do not overlap at a slack of 2.
bool Overlap(const Rect& a, const Rect& b, float slack) {
    float w = std::min(a.x + a.width, b.x + b.width) - std::max(a.x, b.x);
    float h = std::min(a.y + a.height, b.y + b.height) - std::max(a.y, b.y);
    return w > slack && h > slack;
}

class ScreenTextTest : public GameFixture {
protected:
    void SetUp() override {
        std::string error;
        // A fatal failure here keeps the test body from running, so Check never measures with a
        // font that failed to load.
        ASSERT_TRUE(font.Load(error)) << error;
    }

    // Lays the screen out at one size and checks it; `moment` names it in failures.
    void Check(const std::string& moment) {
        for (const Size& s : kSizes) {
            SCOPED_TRACE(moment + " at " + std::to_string(int(s.width)) + "x" +
                         std::to_string(int(s.height)));
            ScreenSpace::SetSize({s.width, s.height});
            std::vector<CanvasLayout> screen = LayoutScreen(*engine, s.width, s.height);
            std::vector<Ink> inks;
            std::vector<Picture> pictures;
            int labels = 0;
            for (const CanvasLayout& c : screen) {
                // Index of the node that covers the screen, per node, for grouping.
                std::vector<int> cover(c.nodes.size(), -1);
                // Groups are settled in the same pass that measures, so a node's parent has to
                // come before it in the list.
                for (size_t i = 0; i < c.nodes.size(); ++i) {
                    const UiNode& n = c.nodes[i];
                    Rect px = c.space.ToPixels(n.rect);
                    const Image* img = n.entity->GetComponent<Image>();
                    // A dimming backdrop counts too, since alpha above 0.3 is enough. At 540x960
                    // the image must be at least 513 wide and 864 high.
                    bool covers = img && img->isActiveAndEnabled() && img->color.a > 0.3f &&
                                  px.width >= s.width * 0.95f && px.height >= s.height * 0.9f;
                    // The canvas index keeps groups of different canvases apart: node 12 of the
                    // third canvas gives 2012. This holds while a canvas has fewer than 1000
                    // nodes. Nodes under no cover keep -1 and form one group across all canvases.
                    if (covers) cover[i] = int(i) + 1000 * int(&c - screen.data());
                    // Inherit the parent's group.
                    if (cover[i] < 0)
                        for (size_t j = i; j-- > 0;)
                            if (c.nodes[j].entity == n.entity->transform().parentEntity()) {
                                // The parent's entry is already final here, so a cover reaches
                                // every depth below it without a further climb.
                                cover[i] = cover[j];
                                break;
                            }
                    // Only visible images drawn from icon parts are collected; an image with
                    // pixels of its own is left out of the picture check.
                    if (img && img->isActiveAndEnabled() && !img->sprite.empty() && !img->pixels &&
                        img->color.a >= 0.05f && !IconFor(img->sprite.id).parts.empty())
                        pictures.push_back({n.entity, PictureShapes(img->sprite.id, px), cover[i]});
                    const Text* t = n.entity->GetComponent<Text>();
                    if (!t || !t->isActiveAndEnabled() || t->text.empty() || t->color.a < 0.05f)
                        continue;
                    ++labels;
                    float pixels = TextPixelsOf(c, n, t->fontSize);
                    // The small tolerance lets a size that rounds to just under 12 pass.
                    EXPECT_GE(pixels, 12.0f - 1e-3f) << PathOf(n.entity) << " \"" << t->text
                                                     << "\" is drawn at " << pixels << " px";
                    glyphs.clear();
                    auto align = t->alignment == Text::Align::Left    ? FontAtlas::Align::Left
                                 : t->alignment == Text::Align::Right ? FontAtlas::Align::Right
                                                                      : FontAtlas::Align::Center;
                    // The face follows the label's own fontSize, not its scaled size: a label of
                    // 48 drawn at 20 pixels is still measured in bold.
                    font.Layout(
                        t->text,
                        t->fontSize >= 40 ? FontAtlas::Face::Bold : FontAtlas::Face::Regular,
                        pixels, px, align, glyphs);
                    // Text that yields no glyphs has no box to compare, though it has been counted
                    // as a label.
                    if (glyphs.empty()) continue;
                    // Starts inside out, so the first glyph sets all four edges.
                    Rect ink{1e9f, 1e9f, 0, 0};
                    float x1 = -1e9f, y1 = -1e9f;
                    for (const GlyphQuad& q : glyphs) {
                        ink.x = std::min(ink.x, q.x0), ink.y = std::min(ink.y, q.y0);
                        x1 = std::max(x1, q.x1), y1 = std::max(y1, q.y1);
                    }
                    ink.width = x1 - ink.x, ink.height = y1 - ink.y;
                    // Distance-field quads carry padding around each glyph.
                    float pad = FontAtlas::kPadding * pixels / FontAtlas::kBakePixels;
                    // With a pad of 3, a box at x 10 and 100 wide becomes one at 13 and 94 wide.
                    // Untrimmed boxes would report overlaps between labels whose glyphs stay clear
                    // of each other.
                    ink = {ink.x + pad, ink.y + pad, ink.width - 2 * pad, ink.height - 2 * pad};
                    EXPECT_GE(ink.x, -1.0f) << PathOf(n.entity) << " runs off the left edge";
                    EXPECT_LE(ink.x + ink.width, s.width + 1)
                        << PathOf(n.entity) << " runs off the right edge";
                    inks.push_back({n.entity, t->text, ink, cover[i]});
                }
            }
            // Without this, a screen that laid out no text would pass every check below.
            EXPECT_GT(labels, 0) << "nothing to read on this screen";
            // What an opaque panel drawn later covers whole is not seen.
            std::vector<std::pair<Entity*, Rect>> opaque;  // in drawing order
            for (const CanvasLayout& c : screen)
                for (const UiNode& n : c.nodes)
                    if (const Image* img = n.entity->GetComponent<Image>();
                        img && img->isActiveAndEnabled() && img->color.a > 0.85f)
                        opaque.push_back({n.entity, c.space.ToPixels(n.rect)});
            // Position in the walk over canvases and their nodes stands for drawing order. The
            // comparison is strict, so an entity is not drawn before itself.
            auto drawnBefore = [&](Entity* label, Entity* panel) {
                size_t li = 0, pi = 0, k = 0;
                for (const CanvasLayout& c : screen)
                    for (const UiNode& n : c.nodes) {
                        if (n.entity == label) li = k;
                        if (n.entity == panel) pi = k;
                        ++k;
                    }
                return li < pi;
            };
            // Two opposite corners inside one panel mean the whole box is inside. A label covered
            // only by two panels together stays in the list.
            std::erase_if(inks, [&](const Ink& ink) {
                for (const auto& [panel, r] : opaque)
                    if (drawnBefore(ink.entity, panel) && r.Contains({ink.box.x, ink.box.y}) &&
                        r.Contains({ink.box.x + ink.box.width, ink.box.y + ink.box.height}))
                        return true;
                return false;
            });
            // Over a small picture's shapes (the world's scene, an icon drawn of parts) text is
            // neither clear nor readable: it needs a plate of its own between them.
            for (const Ink& ink : inks)
                for (const auto& [picture, shapes, group] : pictures) {
                    // A picture matters only if it is seen together with the label, lies beneath
                    // it and has a shape that reaches more than 2 pixels into the text.
                    if (group != ink.group || !drawnBefore(picture, ink.entity) ||
                        std::none_of(shapes.begin(), shapes.end(),
                                     [&](const Rect& r) { return Overlap(r, ink.box, 2); }))
                        continue;
                    bool plated = std::any_of(
                        opaque.begin(), opaque.end(), [&](const std::pair<Entity*, Rect>& p) {
                            // Never null, as only entities with an Image were put in the list. A
                            // plate must have no sprite, lie between picture and label in drawing
                            // order, and hold the whole text box.
                            const Image* img = p.first->GetComponent<Image>();
                            return img->sprite.empty() && drawnBefore(picture, p.first) &&
                                   drawnBefore(p.first, ink.entity) &&
                                   p.second.Contains({ink.box.x, ink.box.y}) &&
                                   p.second.Contains(
                                       {ink.box.x + ink.box.width, ink.box.y + ink.box.height});
                        });
                    EXPECT_TRUE(plated) << PathOf(ink.entity) << " \"" << ink.text
                                        << "\" is drawn over the picture " << PathOf(picture);
                }
            // Runs after the covered labels are dropped, so text hidden behind a panel cannot
            // clash with the panel's own. Starting j past i visits each pair once.
            for (size_t i = 0; i < inks.size(); ++i)
                for (size_t j = i + 1; j < inks.size(); ++j) {
                    const Ink &a = inks[i], &b = inks[j];
                    if (a.group != b.group) continue;
                    EXPECT_FALSE(Overlap(a.box, b.box, 2))
                        << PathOf(a.entity) << " \"" << a.text << "\" overlaps " << PathOf(b.entity)
                        << " \"" << b.text << "\"";
                }
        }
        // Frames run after the check see the reference size again, not the last size of the loop.
        ScreenSpace::SetSize(ScreenSpace::kReferenceSize);
    }

    // Checks one panel by switching it on directly, without the game events that lead to it, and
    // hides it again so that the next panel is measured without it. A missing panel fails and ends
    // this call only; the caller goes on to its next screen.
    void Show(const Ref<Entity>& panel, const std::string& moment) {
        ASSERT_TRUE(panel) << moment;
        panel->SetActive(true);
        // The condition is never met, so the full second runs.
        engine->RunUntil([] { return false; }, 1.0);  // pop-in animations settle
        Check(moment);
        panel->SetActive(false);
    }

    FontAtlas font;
    // Scratch space that Check reuses from label to label and empties before each layout.
    std::vector<GlyphQuad> glyphs;
};

// Walks one running game through its screens in order. The tutorial has to come first, because the
// steps after it mark it as cleared.
TEST_F(ScreenTextTest, TutorialHubAndRunScreensAreReadableAtEverySize) {
    StartGame();
    ASSERT_TRUE(Boot());
    ASSERT_EQ(engine->activeSceneName(), "Game");
    engine->RunUntil([] { return false; }, 3.0);  // the tutorial's first line is on screen
    Check("the tutorial");

    // Both the stored value and the live flag are set before another scene loads.
    store->SetString("istutorialcleared", "true");
    AppManager::isTutorialCleared = true;
    engine->LoadSceneNow("Menu");
    engine->RunUntil([] { return false; }, 1.5);
    Check("the hub");
    // A world already cleared says so on its picture instead of the rooms reached.
    auto* battle = engine->FindObjectOfType<GUI_Menu__Battle>();
    ASSERT_TRUE(battle && GameDataManager::instance);
    GameDataManager::instance->playerData.clearedWorldCount = 1;
    battle->DoSetWorld(0);
    // Makes sure the check that follows measures the cleared label and not the usual progress
    // text.
    ASSERT_EQ(battle->worldProgress->text, "CLEARED");
    Check("the hub on a cleared world");

    engine->LoadSceneNow("Game");
    engine->RunUntil([] { return false; }, 1.5);
    Check("a room");
    GameManager* gm = GameManager::instance;
    ASSERT_NE(gm, nullptr);
    Show(gm->panelPause, "the pause screen");
    Show(gm->panelGameOver, "defeat");
    Show(gm->panelVictory, "victory");
    // The argument lets the search find inactive objects too. The screen is checked only if the
    // scene has one.
    if (auto* levelUp = engine->FindObjectOfType<GUI_LevelUpSkills>(true))
        Show(levelUp->panelMain, "level-up");
    if (auto* revive = engine->FindObjectOfType<GUI_Revive>(true))
        Show(revive->panelMain, "the revive offer");
}

}  // namespace
