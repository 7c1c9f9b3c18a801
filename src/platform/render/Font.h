#pragma once
// The UI font: DejaVu Sans (regular and bold) rasterised on demand into one signed-distance
// atlas, so text stays sharp at any size the window asks for. The font files are found at run
// time, never copied into the repository.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/ui/RectTransform.h"

// Where the regular (or bold) UI font is: the DejaVu folder of fonts-dejavu-core, else what
// fc-match names. Nothing when neither finds a file.
std::optional<std::string> FindUiFont(bool bold);

struct GlyphQuad {
    float x0, y0, x1, y1;  // pixels, y up
    float u0, v0, u1, v1;  // atlas
};

class FontAtlas {
public:
    static constexpr int kAtlasSize = 1024;
    static constexpr float kBakePixels = 48;  // glyph height the distances are measured at
    static constexpr int kPadding = 6;        // distance range around each glyph, in pixels
    // The atlas's value on a glyph's outline, and how much it changes per baked pixel.
    static constexpr int kOnEdge = 128;
    static constexpr float kValuePerPixel = float(kOnEdge) / kPadding;
    // How much the atlas's distance (0 to 1, 0.5 on the outline) changes over one screen pixel
    // of text drawn `pixelHeight` high.
    static constexpr float DistancePerPixel(float pixelHeight) {
        return kValuePerPixel / 255.0f * kBakePixels / pixelHeight;
    }

    // Loads both faces; false with a line in `error` when no font can be read.
    bool Load(std::string& error);

    enum class Face { Regular = 0, Bold = 1 };
    struct Metrics {
        float ascent, descent, lineGap;  // at kBakePixels
    };
    const Metrics& metrics(Face f) const { return metrics_[int(f)]; }

    // Lays `text` out in `box` (pixels, y up): `pixelHeight` per line, words wrapped at the
    // box's width, '\n' breaks lines, lines aligned left, centred or right and the block
    // centred vertically. Appends one quad per visible glyph.
    enum class Align { Left, Center, Right };
    void Layout(std::string_view text, Face face, float pixelHeight, const Rect& box, Align align,
                std::vector<GlyphQuad>& out);
    // The width of one line of text, pixels.
    float LineWidth(std::string_view text, Face face, float pixelHeight);

    // The atlas's single channel of distances; `dirty` until the renderer uploads it, which
    // need only take rows [dirtyFrom, dirtyTo).
    const std::vector<uint8_t>& pixels() const { return atlas_; }
    bool dirty() const { return dirtyFrom_ < dirtyTo_; }
    int dirtyFrom() const { return dirtyFrom_; }
    int dirtyTo() const { return dirtyTo_; }
    void MarkUploaded() {
        dirtyFrom_ = kAtlasSize;
        dirtyTo_ = 0;
    }

    FontAtlas();
    ~FontAtlas();
    FontAtlas(const FontAtlas&) = delete;
    FontAtlas& operator=(const FontAtlas&) = delete;

private:
    struct Glyph {
        float advance = 0, xoff = 0, yoff = 0;  // at kBakePixels; offsets of the bitmap's top left
        int w = 0, h = 0, ax = 0, ay = 0;       // bitmap size and place in the atlas
    };
    const Glyph& GlyphFor(Face face, uint32_t codepoint);
    float Kerning(Face face, uint32_t a, uint32_t b) const;

    struct FaceData;
    std::unique_ptr<FaceData> faces_[2];
    Metrics metrics_[2]{};
    std::unordered_map<uint64_t, Glyph> glyphs_;
    std::vector<uint8_t> atlas_;
    int shelfX_ = 0, shelfY_ = 0, shelfH_ = 0;
    int dirtyFrom_ = 0, dirtyTo_ = kAtlasSize;
};

// UTF-8 to code points; malformed bytes read as U+FFFD.
std::vector<uint32_t> DecodeUtf8(std::string_view text);
