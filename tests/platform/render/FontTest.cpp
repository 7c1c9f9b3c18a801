// The font atlas the UI's text is drawn from.

#include <gtest/gtest.h>

#include "platform/render/Font.h"

TEST(FontAtlas, TextTypedOutALetterAtATimeNeedsNoNewUploadAndANewLetterOnlyItsRows) {
    FontAtlas font;
    std::string error;
    if (!font.Load(error)) GTEST_SKIP() << error;
    EXPECT_TRUE(font.dirty()) << "the first upload takes everything";
    // Clears the first upload's mark, so a dirty atlas from here on means that Layout has added
    // something.
    font.MarkUploaded();

    // A story line as the dialog reveals it, in both faces and several sizes.
    const std::string line = "Oh! A new spark. Welcome to the old shed, (W)izard #1: 100% ~ok?";
    std::vector<GlyphQuad> quads;
    // Lays out each longer prefix in turn. None may dirty the atlas, so the line's characters must
    // all be there after Load, for both faces and all three sizes.
    for (size_t n = 1; n <= line.size(); ++n)
        for (auto face : {FontAtlas::Face::Regular, FontAtlas::Face::Bold})
            for (float px : {12.0f, 24.0f, 72.0f}) {
                font.Layout(line.substr(0, n), face, px, {0, 0, 400, 100}, FontAtlas::Align::Left,
                            quads);
                ASSERT_FALSE(font.dirty()) << "after \"" << line.substr(0, n) << "\"";
            }

    // This letter is not in the line above; laying it out must add it, and the dirty rows may span
    // at most twice kBakePixels.
    font.Layout("é", FontAtlas::Face::Regular, 24, {0, 0, 400, 100}, FontAtlas::Align::Left, quads);
    ASSERT_TRUE(font.dirty());
    EXPECT_LE(font.dirtyTo() - font.dirtyFrom(), 2 * int(FontAtlas::kBakePixels))
        << "a new letter re-uploads its shelf, not the whole atlas";
    font.MarkUploaded();
    // A different size from the first time, so one stored glyph must serve both 24 and 36 pixels.
    font.Layout("é", FontAtlas::Face::Regular, 36, {0, 0, 400, 100}, FontAtlas::Align::Left, quads);
    EXPECT_FALSE(font.dirty()) << "a letter once added stays";
}
