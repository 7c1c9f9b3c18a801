#pragma once
// The UI is built in painter's order, one quad at a time, but each kind of quad (a plain
// panel, a glyph, a picture) has a shader of its own: a software rasteriser runs every branch
// of a shader for every pixel, so one shader for all of them made every panel pay for the
// text's texture reads. Grouping quads by kind may move a quad past others only where they do
// not overlap, so what covers what is the same as in the built order.

#include <algorithm>
#include <cstdint>
#include <vector>

struct UiQuadBounds {
    float x0, y0, x1, y1;  // window pixels
    bool Overlaps(const UiQuadBounds& o) const {
        return x0 <= o.x1 && o.x0 <= x1 && y0 <= o.y1 && o.y0 <= y1;
    }
    UiQuadBounds Union(const UiQuadBounds& o) const {
        return {std::min(x0, o.x0), std::min(y0, o.y0), std::max(x1, o.x1), std::max(y1, o.y1)};
    }
};

// A quad's kind: the shader that draws it and the texture it reads (0 for none).
constexpr uint32_t UiKind(uint32_t shader, uint32_t texture) {
    return shader | (texture << 2);
}
constexpr uint32_t UiShaderOf(uint32_t kind) {
    return kind & 3;
}
constexpr uint32_t UiTextureOf(uint32_t kind) {
    return kind >> 2;
}

struct UiBatch {
    uint32_t kind;                // which shader and texture draw it
    std::vector<uint32_t> quads;  // indices into the built order, in that order
    UiQuadBounds bounds{0, 0, 0, 0};
    float pixels = 0;  // the quads' areas added up
};

// A crowd of overlapping labels (a room's enemy bars and numbers) alternates between kinds
// and would cost a draw call every few quads. Batches in a row that cover at most
// `smallPixels` between them and read at most one texture are drawn as one by `anyShader`,
// the shader that draws every kind: it costs more per pixel, but only over a few pixels.
struct UiMerge {
    uint32_t anyShader;
    float smallPixels;
};

// `kinds[i]` and `bounds[i]` describe the i-th quad built. The batches are drawn in turn.
void GroupUiQuads(const std::vector<uint32_t>& kinds, const std::vector<UiQuadBounds>& bounds,
                  std::vector<UiBatch>& out, const UiMerge* merge = nullptr);
