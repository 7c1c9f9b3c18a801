/*
 * Sorts the UI's quads into batches of one texture each, so fewer textures are bound. Each quad
 * joins the earliest batch that keeps it above what it covers, or opens a new one at the end.
 */
#include "platform/render/UiBatch.h"

#include <algorithm>

void GroupUiQuads(const std::vector<uint32_t>& textures, const std::vector<UiQuadBounds>& bounds,
                  std::vector<UiBatch>& out) {
    out.clear();
    for (uint32_t q = 0; q < textures.size(); ++q) {
        const UiQuadBounds& b = bounds[q];
        // The quad must be drawn after the last batch holding anything it overlaps.
        size_t after = 0;
        for (size_t i = out.size(); i-- > 0;) {
            const UiBatch& batch = out[i];
            if (!batch.bounds.Overlaps(b)) continue;
            // The batch's bounds also take in gaps between its quads, so a hit there is checked
            // quad by quad.
            bool hit = std::any_of(batch.quads.rbegin(), batch.quads.rend(),
                                   [&](uint32_t o) { return bounds[o].Overlaps(b); });
            if (hit) {
                after = i;
                break;
            }
        }
        UiBatch* into = nullptr;
        // Batch `after` itself will do, since its quads are drawn in built order. Textures 1, 2, 1
        // make two batches, or three if the last quad overlaps the second.
        for (size_t i = after; i < out.size() && !into; ++i)
            if (out[i].texture == textures[q]) into = &out[i];
        if (!into) {
            into = &out.emplace_back();
            into->texture = textures[q];
            into->bounds = b;
        }
        into->quads.push_back(q);
        into->bounds = into->bounds.Union(b);
    }
}
