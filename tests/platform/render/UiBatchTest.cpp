// Quads of the UI are drawn grouped by the texture they read; whatever overlaps keeps the order
// it was built in.

#include <gtest/gtest.h>

#include <map>

#include "platform/render/UiBatch.h"

namespace {

// Hands GroupUiQuads lists of texture ids and rectangles in build order and checks the batches
// that come back. Each row of the case table runs through the grouping once: the number of batches
// shows how much was merged, and the helper then walks the batches to see that merging moved no
// quad past one it overlaps.
constexpr uint32_t kFont = 1, kPicture = 2, kOtherPicture = 3;

struct Case {
    const char* what;
    std::vector<uint32_t> textures;
    std::vector<UiQuadBounds> bounds;
    size_t batches;
};

// Every quad is drawn once, with its texture, and any two that overlap in the order they were
// built.
void ExpectDrawnInOrder(const Case& c, const std::vector<UiBatch>& out) {
    std::map<uint32_t, size_t> drawnAt;
    size_t next = 0;
    for (const UiBatch& b : out)
        for (uint32_t q : b.quads) {
            EXPECT_EQ(b.texture, c.textures[q]) << c.what << ": quad " << q;
            drawnAt[q] = next++;
        }
    // Stops on a missing quad, since drawnAt[i] below would insert position 0 for it.
    ASSERT_EQ(drawnAt.size(), c.textures.size()) << c.what << ": every quad once";
    for (uint32_t i = 0; i < c.textures.size(); ++i)
        for (uint32_t j = i + 1; j < c.textures.size(); ++j) {
            if (c.bounds[i].Overlaps(c.bounds[j])) {
                EXPECT_LT(drawnAt[i], drawnAt[j]) << c.what << ": quads " << i << ", " << j;
            }
        }
}

}  // namespace

TEST(UiBatch, OverlappingQuadsKeepTheirOrderAndTheRestShareABatch) {
    const UiQuadBounds left{0, 0, 100, 100}, inLeft{10, 10, 50, 50}, right{200, 0, 300, 100},
        inRight{210, 10, 250, 50}, far{500, 500, 600, 600};
    // In the first row both font quads share a batch, as the second lies clear of the picture
    // between them, and the two pictures make it 3. In the second row the last panel covers the
    // picture, so it can't join the first and needs a batch of its own.
    const Case cases[] = {
        {"rows with a picture each",
         {kFont, kPicture, kFont, kOtherPicture},
         {left, inLeft, right, inRight},
         3},
        {"a panel over a picture over a panel", {kFont, kPicture, kFont}, {left, inLeft, left}, 3},
        {"a panel elsewhere joins the first", {kFont, kPicture, kFont}, {left, inLeft, far}, 2},
        {"the same picture twice, apart", {kPicture, kFont, kPicture}, {left, far, right}, 2},
        {"edges that touch count as overlapping",
         {kPicture, kFont, kPicture},
         {{0, 0, 10, 10}, {10, 10, 20, 20}, {20, 20, 30, 30}},
         3},
        {"a crowd of labels over each other, one texture",
         {kFont, kFont, kFont, kFont},
         {left, inLeft, left, inLeft},
         1},
        {"nothing", {}, {}, 0},
    };
    for (const Case& c : cases) {
        std::vector<UiBatch> out;
        GroupUiQuads(c.textures, c.bounds, out);
        EXPECT_EQ(out.size(), c.batches) << c.what;
        ExpectDrawnInOrder(c, out);
    }
}
