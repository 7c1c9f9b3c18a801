#include "platform/render/UiBatch.h"

#include <algorithm>

namespace {

// Drawing batches one after another in one call keeps every quad's place in the drawn order.
void MergeSmallRuns(const UiMerge& merge, std::vector<UiBatch>& batches) {
    size_t kept = 0;
    for (size_t i = 0; i < batches.size(); ++i) {
        UiBatch& b = batches[i];
        if (kept > 0) {
            UiBatch& last = batches[kept - 1];
            const uint32_t t = UiTextureOf(last.kind), u = UiTextureOf(b.kind);
            if (last.pixels + b.pixels <= merge.smallPixels && (t == 0 || u == 0 || t == u)) {
                last.kind = UiKind(merge.anyShader, t ? t : u);
                last.quads.insert(last.quads.end(), b.quads.begin(), b.quads.end());
                last.bounds = last.bounds.Union(b.bounds);
                last.pixels += b.pixels;
                continue;
            }
        }
        if (kept != i) batches[kept] = std::move(b);
        ++kept;
    }
    batches.resize(kept);
}

}  // namespace

void GroupUiQuads(const std::vector<uint32_t>& kinds, const std::vector<UiQuadBounds>& bounds,
                  std::vector<UiBatch>& out, const UiMerge* merge) {
    out.clear();
    for (uint32_t q = 0; q < kinds.size(); ++q) {
        const UiQuadBounds& b = bounds[q];
        // The quad must be drawn after the last batch holding anything it overlaps.
        size_t after = 0;
        for (size_t i = out.size(); i-- > 0;) {
            const UiBatch& batch = out[i];
            if (!batch.bounds.Overlaps(b)) continue;
            bool hit = std::any_of(batch.quads.rbegin(), batch.quads.rend(),
                                   [&](uint32_t o) { return bounds[o].Overlaps(b); });
            if (hit) {
                after = i;
                break;
            }
        }
        UiBatch* into = nullptr;
        for (size_t i = after; i < out.size() && !into; ++i)
            if (out[i].kind == kinds[q]) into = &out[i];
        if (!into) {
            into = &out.emplace_back();
            into->kind = kinds[q];
            into->bounds = b;
        }
        into->quads.push_back(q);
        into->pixels += (b.x1 - b.x0) * (b.y1 - b.y0);
        into->bounds = into->bounds.Union(b);
    }
    if (merge) MergeSmallRuns(*merge, out);
}
