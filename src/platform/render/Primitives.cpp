/*
 * Builds the vertices and triangles of each primitive shape. BuildPrimitive sets up a Builder,
 * adds the shape's surfaces to it and moves the finished mesh out. Round shapes are profiles
 * turned about the vertical axis by Lathe, with Disk closing flat ends; the others are made of
 * single quads. All triangles pass through Triangle, which reads positions and normals back from
 * the mesh, so vertices must be added first and with normals that point outwards.
 */
#include "platform/render/Primitives.h"

#include <cmath>

namespace {

struct Builder {
    MeshData mesh;
    int segments = 14;  // around the vertical axis: round enough, still low-poly

    uint32_t Vertex(Vector3 p, Vector3 n) {
        mesh.vertices.push_back({p.x, p.y, p.z, n.x, n.y, n.z});
        return static_cast<uint32_t>(mesh.vertices.size() - 1);
    }
    // Any order: the winding is made to face along the vertices' normals.
    void Triangle(uint32_t a, uint32_t b, uint32_t c) {
        auto pos = [&](uint32_t i) {
            const auto& v = mesh.vertices[i];
            return Vector3{v.px, v.py, v.pz};
        };
        auto nor = [&](uint32_t i) {
            const auto& v = mesh.vertices[i];
            return Vector3{v.nx, v.ny, v.nz};
        };
        // For the first half of the Plane the edges are (1, 0, 0) and (1, 0, 1), so `face` is (0,
        // -1, 0). Its dot product with the summed normals (0, 3, 0) is -3, and b and c are swapped
        // to make the triangle face up.
        Vector3 face = Vector3::Cross(pos(b) - pos(a), pos(c) - pos(a));
        if (face.sqrMagnitude() < 1e-14f) return;  // the tip of a cone or a pole
        if (Vector3::Dot(face, nor(a) + nor(b) + nor(c)) < 0) std::swap(b, c);
        mesh.indices.insert(mesh.indices.end(), {a, b, c});
    }
    // The corners must go round the outline, in either direction, because a-c is taken as the
    // diagonal.
    void Quad(uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
        Triangle(a, b, c);
        Triangle(a, c, d);
    }

    // A surface of revolution through the profile points (radius, height) with their normals
    // in the (radial, up) plane.
    struct ProfilePoint {
        float r, y, nr, ny;
    };
    void Lathe(const std::vector<ProfilePoint>& profile) {
        uint32_t first = static_cast<uint32_t>(mesh.vertices.size());
        // One column more than there are segments: the last repeats the first one's place, so the
        // loop below can join column s to s + 1 without wrapping round.
        for (int s = 0; s <= segments; ++s) {
            float a = 2 * kPi * float(s) / segments;
            float c = std::cos(a), sn = std::sin(a);
            for (const auto& p : profile)
                Vertex({p.r * c, p.y, p.r * sn}, Vector3{p.nr * c, p.ny, p.nr * sn}.normalized());
        }
        uint32_t rows = static_cast<uint32_t>(profile.size());
        for (uint32_t s = 0; s < uint32_t(segments); ++s)
            for (uint32_t i = 0; i + 1 < rows; ++i) {
                // Vertices lie column by column. With two rows, s = 3 and i = 0, a and b are first
                // + 6 and first + 7, and their neighbours c and d are first + 8 and first + 9.
                uint32_t a = first + s * rows + i, b = a + 1;
                uint32_t c = a + rows, d = c + 1;
                // d comes before c to keep the corners in order round the quad.
                Quad(a, b, d, c);
            }
    }
    // The rim gets vertices of its own, with the flat normal; sharing those of the side would
    // shade the edge as if it were rounded.
    void Disk(float y, float radius, float ny) {
        uint32_t centre = Vertex({0, y, 0}, {0, ny, 0});
        uint32_t first = static_cast<uint32_t>(mesh.vertices.size());
        for (int s = 0; s <= segments; ++s) {
            float a = 2 * kPi * float(s) / segments;
            Vertex({radius * std::cos(a), y, radius * std::sin(a)}, {0, ny, 0});
        }
        for (uint32_t s = 0; s < uint32_t(segments); ++s)
            Triangle(centre, first + s, first + s + 1);
    }
    // A half sphere's profile from its equator to its pole, centred at height `cy`.
    void Cap(std::vector<ProfilePoint>& profile, float cy, float dir, int rings) {
        for (int i = 0; i <= rings; ++i) {
            // From 0 at the equator, radius 0.5, to a quarter turn at the pole, radius about 0.
            // `dir` is 1 for an upper half and -1 for a lower one.
            float a = (kPi / 2) * float(i) / rings;
            float c = std::cos(a), s = std::sin(a);
            profile.push_back({0.5f * c, cy + dir * 0.5f * s, c, dir * s});
        }
    }
};

// Four vertices for each face, 24 in all, since a corner needs a different normal on each of its
// three faces.
void Box(Builder& b) {
    const Vector3 normals[6] = {{1, 0, 0},  {-1, 0, 0}, {0, 1, 0},
                                {0, -1, 0}, {0, 0, 1},  {0, 0, -1}};
    for (const Vector3& n : normals) {
        // Two axes across the face.
        Vector3 u = std::fabs(n.y) > 0.5f ? Vector3{1, 0, 0} : Vector3{0, 1, 0};
        Vector3 v = Vector3::Cross(n, u);
        Vector3 c = n * 0.5f;
        uint32_t i0 = b.Vertex(c - u * 0.5f - v * 0.5f, n);
        uint32_t i1 = b.Vertex(c + u * 0.5f - v * 0.5f, n);
        uint32_t i2 = b.Vertex(c + u * 0.5f + v * 0.5f, n);
        uint32_t i3 = b.Vertex(c - u * 0.5f + v * 0.5f, n);
        b.Quad(i0, i1, i2, i3);
    }
}

}  // namespace

MeshData BuildPrimitive(MeshShape shape, float capsuleHeight, bool coarse) {
    Builder b;
    b.segments = coarse ? 8 : 14;
    const int rings = coarse ? 5 : 8, capRings = coarse ? 2 : 4;
    switch (shape) {
        case MeshShape::None:
            break;
        case MeshShape::Box:
            Box(b);
            break;
        case MeshShape::Sphere: {
            std::vector<Builder::ProfilePoint> p;
            for (int i = 0; i <= rings; ++i) {
                // From the bottom pole to the top one: 8 rings make steps of 22.5 degrees, the
                // coarse 5 make steps of 36.
                float a = -kPi / 2 + kPi * float(i) / float(rings);
                p.push_back({0.5f * std::cos(a), 0.5f * std::sin(a), std::cos(a), std::sin(a)});
            }
            b.Lathe(p);
            break;
        }
        case MeshShape::Capsule: {
            // A height of 2 puts the cap centres at -0.5 and 0.5, and the poles at -1 and 1.
            // Heights below 1 count as 1, which leaves a plain sphere.
            float half = std::max(capsuleHeight, 1.0f) / 2 - 0.5f;  // centre of each cap
            std::vector<Builder::ProfilePoint> p;
            std::vector<Builder::ProfilePoint> bottom;
            b.Cap(bottom, -half, -1, capRings);
            p.assign(bottom.rbegin(), bottom.rend());  // from the bottom pole up
            // Appending the upper cap puts the two equators next to each other in the profile, and
            // the strip between them is the straight side. At height 1 they coincide, and Triangle
            // drops the empty strip.
            b.Cap(p, half, 1, capRings);
            b.Lathe(p);
            break;
        }
        case MeshShape::Cylinder:
            b.Lathe({{0.5f, -0.5f, 1, 0}, {0.5f, 0.5f, 1, 0}});
            b.Disk(0.5f, 0.5f, 1);
            b.Disk(-0.5f, 0.5f, -1);
            break;
        case MeshShape::Cone: {
            // The side's normal leans up by the slope (radius 0.5 over height 1).
            float nr = 1, ny = 0.5f;
            // The tip is a column end at radius 0, repeated for each segment so that it can carry
            // that segment's normal. One triangle of each side quad has no area there and is
            // dropped.
            b.Lathe({{0.5f, -0.5f, nr, ny}, {0.0f, 0.5f, nr, ny}});
            b.Disk(-0.5f, 0.5f, -1);
            break;
        }
        case MeshShape::Plane: {
            uint32_t i0 = b.Vertex({-0.5f, 0, -0.5f}, {0, 1, 0});
            uint32_t i1 = b.Vertex({0.5f, 0, -0.5f}, {0, 1, 0});
            uint32_t i2 = b.Vertex({0.5f, 0, 0.5f}, {0, 1, 0});
            uint32_t i3 = b.Vertex({-0.5f, 0, 0.5f}, {0, 1, 0});
            b.Quad(i0, i1, i2, i3);
            // There is one layer of triangles, facing up, so the underside shows only if this flag
            // is heeded.
            b.mesh.twoSided = true;
            break;
        }
        case MeshShape::Quad: {
            uint32_t i0 = b.Vertex({-0.5f, -0.5f, 0}, {0, 0, -1});
            uint32_t i1 = b.Vertex({0.5f, -0.5f, 0}, {0, 0, -1});
            uint32_t i2 = b.Vertex({0.5f, 0.5f, 0}, {0, 0, -1});
            uint32_t i3 = b.Vertex({-0.5f, 0.5f, 0}, {0, 0, -1});
            b.Quad(i0, i1, i2, i3);
            b.mesh.twoSided = true;
            break;
        }
    }
    return std::move(b.mesh);
}
