// Quads of the UI are drawn grouped by shader; whatever overlaps keeps the order it was built
// in.

#include <gtest/gtest.h>

#include <map>

#include "platform/render/UiBatch.h"

namespace {

constexpr uint32_t kPanel = 1, kGlyph = 2;

struct Case {
    const char* what;
    std::vector<uint32_t> kinds;
    std::vector<UiQuadBounds> bounds;
    size_t batches;
};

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
        std::map<uint32_t, size_t> drawnAt;
        size_t next = 0;
        for (const UiBatch& b : out)
            for (uint32_t q : b.quads) {
                EXPECT_EQ(b.kind, c.kinds[q]) << c.what;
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
}
