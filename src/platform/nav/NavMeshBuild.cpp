#include "platform/nav/NavMeshBuild.h"

#include <DetourAlloc.h>
#include <DetourNavMeshBuilder.h>
#include <Recast.h>

#include <cmath>
#include <cstdarg>
#include <memory>

namespace {

constexpr float kCellHeight = 0.1f;
constexpr float kFloorBelow = 1.0f;     // heightfield room under the floor
constexpr float kStepHeight = 0.05f;    // anything lower than this is walked over
constexpr float kMaxArcStep = 0.3927f;  // 22.5 degrees per outline segment around a corner
constexpr int kVertsPerPoly = 6;

// Recast reports failures through its context; keep the last one for the caller.
class BuildContext : public rcContext {
public:
    BuildContext() : rcContext(true) { enableTimer(false); }
    std::string lastError;

protected:
    void doLog(const rcLogCategory category, const char* msg, const int len) override {
        if (category == RC_LOG_ERROR) lastError.assign(msg, static_cast<size_t>(len));
    }
};

struct HeightfieldDeleter {
    void operator()(rcHeightfield* p) const { rcFreeHeightField(p); }
};
struct CompactDeleter {
    void operator()(rcCompactHeightfield* p) const { rcFreeCompactHeightfield(p); }
};
struct ContourDeleter {
    void operator()(rcContourSet* p) const { rcFreeContourSet(p); }
};
struct PolyMeshDeleter {
    void operator()(rcPolyMesh* p) const { rcFreePolyMesh(p); }
};

bool Blocks(const NavObstacle& o, float agentHeight) {
    float bottom = o.center.y - std::fabs(o.halfExtents.y);
    float top = o.center.y + std::fabs(o.halfExtents.y);
    return top > kStepHeight && bottom < agentHeight;
}

// Walks the arc of radius `r` around `corner` from angle a0 through `sweep` radians. Points
// sit on the circle's circumscribing polygon, so the chords never cut inside the circle.
void AppendArc(std::vector<Vector2>& out, Vector2 corner, float r, float a0, float sweep) {
    int steps = std::max(1, static_cast<int>(std::ceil(sweep / kMaxArcStep - 1e-4f)));
    float step = sweep / static_cast<float>(steps);
    float reach = r / std::cos(step * 0.5f);
    for (int i = 0; i <= steps; ++i) {
        float a = a0 + step * static_cast<float>(i);
        out.push_back({corner.x + reach * std::cos(a), corner.y + reach * std::sin(a)});
    }
}

}  // namespace

std::vector<Vector2> InflatedFootprint(const NavObstacle& o, float inflate) {
    std::vector<Vector2> out;
    Vector2 c{o.center.x, o.center.z};
    if (o.shape == NavObstacle::Circle) {
        float r = std::fabs(o.radius) + inflate;
        AppendArc(out, c, r, 0, 2 * kPi);
        out.pop_back();  // the closing point repeats the first
        return out;
    }
    // Box corners counter-clockwise on the (x, z) plane (a turn keeps the order), then a
    // quarter arc at each. A flat box still gets a proper outline.
    Quaternion q = Quaternion::Euler(0, o.yawDegrees, 0);
    float hx = std::max(std::fabs(o.halfExtents.x), 1e-3f);
    float hz = std::max(std::fabs(o.halfExtents.z), 1e-3f);
    const Vector3 local[4] = {{hx, 0, -hz}, {hx, 0, hz}, {-hx, 0, hz}, {-hx, 0, -hz}};
    Vector2 corner[4];
    for (int i = 0; i < 4; ++i) {
        Vector3 w = q * local[i];
        corner[i] = {c.x + w.x, c.y + w.z};
    }
    for (int i = 0; i < 4; ++i) {
        Vector2 prev = corner[(i + 3) % 4], cur = corner[i], next = corner[(i + 1) % 4];
        Vector2 din = cur - prev, dout = next - cur;
        // Outward normal of a counter-clockwise edge (dx, dz) is (dz, -dx).
        float a0 = std::atan2(-din.x, din.y);
        float a1 = std::atan2(-dout.x, dout.y);
        float sweep = a1 - a0;
        while (sweep < 0)
            sweep += 2 * kPi;
        AppendArc(out, cur, inflate, a0, sweep);
    }
    return out;
}

bool BuildNavMeshData(const NavBuildInput& in, NavMeshData& out, std::string& error) {
    out = {};
    const float cs = in.cellSize;
    const float r = std::max(0.0f, in.agentRadius);
    if (!(cs > 0.001f) || !(in.agentHeight > 0)) {
        error = "cell size and agent height must be positive";
        return false;
    }
    // The agent's centre stays a radius inside the floor; cells are laid from that corner so
    // none sticks out past the far side.
    float minX = std::min(in.boundsMin.x, in.boundsMax.x) + r;
    float minZ = std::min(in.boundsMin.z, in.boundsMax.z) + r;
    float maxX = std::max(in.boundsMin.x, in.boundsMax.x) - r;
    float maxZ = std::max(in.boundsMin.z, in.boundsMax.z) - r;
    int width = static_cast<int>(std::floor((maxX - minX) / cs));
    int height = static_cast<int>(std::floor((maxZ - minZ) / cs));
    if (width < 2 || height < 2) {
        error = "the floor is too small for the agent radius";
        return false;
    }
    if (width > 4000 || height > 4000) {
        error = "the floor has too many cells; use a larger cell size";
        return false;
    }
    float bmin[3] = {minX, -kFloorBelow, minZ};
    float bmax[3] = {minX + static_cast<float>(width) * cs, in.agentHeight + 1.0f,
                     minZ + static_cast<float>(height) * cs};

    BuildContext ctx;
    auto fail = [&](const char* step) {
        error = std::string(step) + (ctx.lastError.empty() ? "" : ": " + ctx.lastError);
        return false;
    };

    std::unique_ptr<rcHeightfield, HeightfieldDeleter> hf(rcAllocHeightfield());
    if (!hf || !rcCreateHeightfield(&ctx, *hf, width, height, bmin, bmax, cs, kCellHeight))
        return fail("could not create the heightfield");

    // The floor is flat and fills every cell: one solid span per cell up to y = 0, laid
    // directly rather than clipped out of triangles cell by cell.
    const auto floorTop = static_cast<unsigned short>(std::lround(kFloorBelow / kCellHeight));
    for (int z = 0; z < height; ++z)
        for (int x = 0; x < width; ++x)
            if (!rcAddSpan(&ctx, *hf, x, z, 0, floorTop, RC_WALKABLE_AREA, 1))
                return fail("could not lay the floor");

    const int walkableHeight = static_cast<int>(std::ceil(in.agentHeight / kCellHeight));
    const int walkableClimb = 1;
    std::unique_ptr<rcCompactHeightfield, CompactDeleter> chf(rcAllocCompactHeightfield());
    if (!chf || !rcBuildCompactHeightfield(&ctx, walkableHeight, walkableClimb, *hf, *chf))
        return fail("could not build the compact heightfield");
    hf.reset();

    // Cells are blocked by their centres (a cell's corner may reach 0.71 cells further in), and
    // the outlines are simplified to within one cell, which may cut that much more into a
    // blocked area; the footprints grow by both on top of the radius.
    const float maxErrorCells = 1.0f;
    const float maxError = cs * maxErrorCells;
    const float inflate = r + cs * 0.71f + maxError;
    std::vector<float> outline;
    for (const NavObstacle& o : in.obstacles) {
        if (!Blocks(o, in.agentHeight)) continue;
        std::vector<Vector2> pts = InflatedFootprint(o, inflate);
        outline.clear();
        for (Vector2 p : pts) {
            outline.push_back(p.x);
            outline.push_back(0);
            outline.push_back(p.y);
        }
        rcMarkConvexPolyArea(&ctx, outline.data(), static_cast<int>(pts.size()), -kFloorBelow,
                             kCellHeight * 2, RC_NULL_AREA, *chf);
    }

    // Small pockets left between obstacles would only trap an agent snapped into them.
    const float pocketCells = (0.25f / cs) * (0.25f / cs);
    const int minRegionArea = std::max(1, static_cast<int>(pocketCells));
    const int mergeRegionArea = static_cast<int>((2.0f / cs) * (2.0f / cs));
    if (!rcBuildDistanceField(&ctx, *chf)) return fail("could not build the distance field");
    if (!rcBuildRegions(&ctx, *chf, 0, minRegionArea, mergeRegionArea))
        return fail("could not build the regions");

    std::unique_ptr<rcContourSet, ContourDeleter> cset(rcAllocContourSet());
    // Long walls are split so polygons stay compact and path costs stay honest.
    const int maxEdgeCells = static_cast<int>(6.0f / cs);
    if (!cset || !rcBuildContours(&ctx, *chf, maxErrorCells, maxEdgeCells, *cset,
                                  RC_CONTOUR_TESS_WALL_EDGES))
        return fail("could not build the contours");
    std::unique_ptr<rcPolyMesh, PolyMeshDeleter> pmesh(rcAllocPolyMesh());
    if (!pmesh || !rcBuildPolyMesh(&ctx, *cset, kVertsPerPoly, *pmesh))
        return fail("could not build the polygons");
    if (pmesh->npolys == 0 || pmesh->nverts == 0) {
        error = "nothing is left to walk on";
        return false;
    }
    for (int i = 0; i < pmesh->npolys; ++i)
        pmesh->flags[i] = 1;

    dtNavMeshCreateParams params{};
    params.verts = pmesh->verts;
    params.vertCount = pmesh->nverts;
    params.polys = pmesh->polys;
    params.polyAreas = pmesh->areas;
    params.polyFlags = pmesh->flags;
    params.polyCount = pmesh->npolys;
    params.nvp = pmesh->nvp;
    params.walkableHeight = in.agentHeight;
    params.walkableRadius = r;
    params.walkableClimb = kCellHeight * walkableClimb;
    for (int i = 0; i < 3; ++i) {
        params.bmin[i] = pmesh->bmin[i];
        params.bmax[i] = pmesh->bmax[i];
    }
    params.cs = cs;
    params.ch = kCellHeight;
    params.buildBvTree = true;
    if (!dtCreateNavMeshData(&params, &out.data, &out.size)) {
        error = "could not create the mesh data";
        return false;
    }
    return true;
}
