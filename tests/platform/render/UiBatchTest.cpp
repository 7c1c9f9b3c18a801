// Quads of the UI are drawn grouped by shader; whatever overlaps keeps the order it was built
// in.

#include <gtest/gtest.h>

#include <map>

#include "platform/render/UiBatch.h"

namespace {

constexpr uint32_t kAny = 0, kPanel = 1, kGlyph = 2;

struct Case {
    const char* what;
    std::vector<uint32_t> kinds;
    std::vector<UiQuadBounds> bounds;
    size_t batches;
    const UiMerge* merge = nullptr;
};

// Every quad is drawn once, by a shader that draws its kind with its texture, and any two that
// overlap in the order they were built.
void ExpectDrawnInOrder(const Case& c, const std::vector<UiBatch>& out) {
    std::map<uint32_t, size_t> drawnAt;
    size_t next = 0;
    for (const UiBatch& b : out)
        for (uint32_t q : b.quads) {
            if (UiShaderOf(b.kind) == kAny && UiShaderOf(c.kinds[q]) != kAny) {
                EXPECT_TRUE(UiTextureOf(c.kinds[q]) == 0 ||
                            UiTextureOf(c.kinds[q]) == UiTextureOf(b.kind))
                    << c.what << ": quad " << q << " read another texture";
            } else {
                EXPECT_EQ(b.kind, c.kinds[q]) << c.what;
            }
            drawnAt[q] = next++;
        }
    ASSERT_EQ(drawnAt.size(), c.kinds.size()) << c.what << ": every quad once";
    for (uint32_t i = 0; i < c.kinds.size(); ++i)
        for (uint32_t j = i + 1; j < c.kinds.size(); ++j) {
            if (c.bounds[i].Overlaps(c.bounds[j])) {
                EXPECT_LT(drawnAt[i], drawnAt[j]) << c.what << ": quads " << i << ", " << j;
            }
        }
}

}  // namespace

TEST(UiBatch, OverlappingQuadsKeepTheirOrderAndTheRestShareABatch) {
    const UiQuadBounds left{0, 0, 100, 100}, inLeft{10, 10, 50, 50}, right{200, 0, 300, 100},
        inRight{210, 10, 250, 50}, far{500, 500, 600, 600};
    const Case cases[] = {
        {"labelled panels side by side",
         {kPanel, kGlyph, kPanel, kGlyph},
         {left, inLeft, right, inRight},
         2},
        {"a panel over a label over a panel", {kPanel, kGlyph, kPanel}, {left, inLeft, left}, 3},
        {"a panel elsewhere joins the first", {kPanel, kGlyph, kPanel}, {left, inLeft, far}, 2},
        {"a label over a panel over a label", {kGlyph, kPanel, kGlyph}, {inLeft, left, inLeft}, 3},
        {"edges that touch count as overlapping",
         {kGlyph, kPanel, kGlyph},
         {{0, 0, 10, 10}, {10, 10, 20, 20}, {20, 20, 30, 30}},
         3},
        {"one kind only", {kPanel, kPanel, kPanel}, {left, left, far}, 1},
        {"nothing", {}, {}, 0},
    };
    for (const Case& c : cases) {
        std::vector<UiBatch> out;
        GroupUiQuads(c.kinds, c.bounds, out);
        EXPECT_EQ(out.size(), c.batches) << c.what;
        ExpectDrawnInOrder(c, out);
    }
}

TEST(UiBatch, ASmallCrowdOfLabelsIsDrawnInOneCallAndBigOnesKeepTheirShaders) {
    constexpr uint32_t kAtlas = 7, kPicture = 9;
    const uint32_t bar = UiKind(kPanel, 0), digit = UiKind(kGlyph, kAtlas);
    const UiMerge merge{kAny, 1000};
    // Three labels stacked over each other, each a 20 x 5 bar with a 5 x 5 digit on it.
    const std::vector<uint32_t> labels{bar, digit, bar, digit, bar, digit};
    const std::vector<UiQuadBounds> stacked{{0, 0, 20, 5}, {0, 0, 5, 5},  {0, 2, 20, 7},
                                            {0, 2, 5, 7},  {0, 4, 20, 9}, {0, 4, 5, 9}};
    std::vector<UiQuadBounds> big = stacked;
    for (UiQuadBounds& b : big)
        b = {b.x0 * 10, b.y0 * 10, b.x1 * 10, b.y1 * 10};
    const Case cases[] = {
        {"without merging every label costs two calls", labels, stacked, 6},
        {"small labels merged", labels, stacked, 1, &merge},
        {"big labels keep their shaders", labels, big, 6, &merge},
        {"a picture and a glyph read different textures",
         {UiKind(kAny, kPicture), digit, UiKind(kAny, kPicture)},
         {{0, 0, 5, 5}, {0, 0, 5, 5}, {0, 0, 5, 5}},
         3,
         &merge},
    };
    for (const Case& c : cases) {
        std::vector<UiBatch> out;
        GroupUiQuads(c.kinds, c.bounds, out, c.merge);
        EXPECT_EQ(out.size(), c.batches) << c.what;
        ExpectDrawnInOrder(c, out);
    }
}
