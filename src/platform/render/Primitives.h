#pragma once
// The primitive meshes, built on the CPU once: centred on the origin, one unit across
// (a capsule one unit wide and `height` units tall), normals pointing out.

#include <cstdint>
#include <vector>

#include "platform/render/MeshRenderer.h"

struct MeshVertex {
    float px, py, pz;
    float nx, ny, nz;
};

struct MeshData {
    std::vector<MeshVertex> vertices;
    std::vector<uint32_t> indices;  // triangles, counter-clockwise seen from outside
    bool twoSided = false;          // planes and quads are seen from both sides
};

// `capsuleHeight` is the capsule's total height over its width (>= 1); other shapes ignore it.
// `coarse` builds round shapes with fewer sides, for things that cover few pixels.
MeshData BuildPrimitive(MeshShape shape, float capsuleHeight = 2, bool coarse = false);
