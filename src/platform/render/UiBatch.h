#pragma once
// The UI is built in painter's order, one quad at a time, but each kind of quad (a plain
// panel, a glyph, a picture) has a shader of its own: a software rasteriser runs every branch
// of a shader for every pixel, so one shader for all of them made every panel pay for the
// text's texture reads. Grouping quads by kind may move a quad past others only where they do
// not overlap, so what covers what is the same as in the built order.

#include <cstdint>
#include <vector>

struct UiQuadBounds {
    float x0, y0, x1, y1;  // window pixels
    bool Overlaps(const UiQuadBounds& o) const {
        return x0 <= o.x1 && o.x0 <= x1 && y0 <= o.y1 && o.y0 <= y1;
    }
};

struct UiBatch {
    uint32_t kind;                // which shader and texture draw it
    std::vector<uint32_t> quads;  // indices into the built order, in that order
    UiQuadBounds bounds{0, 0, 0, 0};
};

// `kinds[i]` and `bounds[i]` describe the i-th quad built. The batches are drawn in turn.
void GroupUiQuads(const std::vector<uint32_t>& kinds, const std::vector<UiQuadBounds>& bounds,
                  std::vector<UiBatch>& out);
