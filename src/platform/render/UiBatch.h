#pragma once
// The UI is built in painter's order, one quad at a time, and drawn by one shader; a quad that
// shows a picture needs that picture's texture bound. Grouping quads by texture may move a
// quad past others only where they do not overlap, so what covers what is the same as in the
// built order.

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

struct UiBatch {
    uint32_t texture;             // what its quads are drawn with
    std::vector<uint32_t> quads;  // indices into the built order, in that order
    UiQuadBounds bounds{0, 0, 0, 0};
};

// `textures[i]` and `bounds[i]` describe the i-th quad built. The batches are drawn in turn.
void GroupUiQuads(const std::vector<uint32_t>& textures, const std::vector<UiQuadBounds>& bounds,
                  std::vector<UiBatch>& out);
