#include "platform/nav/Navigation.h"

#include <chrono>

#include <DetourCommon.h>
#include <DetourNavMesh.h>
#include <DetourNavMeshQuery.h>
#include <DetourPathCorridor.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <numeric>

#include "platform/engine/Lanes.h"
#include "platform/nav/NavMeshBuild.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

constexpr int kMaxPath = 256;
constexpr int kMaxCorners = 6;
constexpr int kSteerCorners = 2;
constexpr int kMaxSearchNodes = 2048;
constexpr int kDragVisited = 16;  // polygons a corridor's end may cross in one drag
// Beyond this an outside move is a teleport: the agent is placed again instead of slid.
constexpr float kFollowLimit = 2.0f;
// A destination that drifts is tracked by dragging the path's end; a full search follows
// when it has drifted this far or this long, whichever comes first.
constexpr float kResearchDistance = 1.0f;
constexpr double kResearchInterval = 0.5;
// An agent jostled right at the edge of its arrival distance must not report arrival again.
constexpr float kRearmMargin = 0.05f;
constexpr int kSeparationPasses = 2;
constexpr float kSeparationShare = 0.6f;   // of the overlap undone per pass
constexpr float kLookAheadSeconds = 0.4f;  // how far ahead agents in the way are noticed
// The crowd grid's rows are this many cells tall: a search walks one run of agents per row, and
// starting a run costs more than looking at a few more agents in it.
constexpr float kRowCells = 4;

float DistXZ(Vector3 a, Vector3 b) {
    float dx = a.x - b.x, dz = a.z - b.z;
    return std::sqrt(dx * dx + dz * dz);
}
Vector3 FromDt(const float* p) {
    return {p[0], 0, p[2]};
}
// The length of the walk from `from` through `count` Detour points; `from` ends at the last.
float WalkLength(Vector3& from, const float* points, int count) {
    float length = 0;
    for (int i = 0; i < count; ++i) {
        const Vector3 p = FromDt(&points[i * 3]);
        length += DistXZ(from, p);
        from = p;
    }
    return length;
}

// One agent as the crowd passes see it.
struct Body {
    Vector3* pos;  // where it is about to go; separation moves this
    float r;
    bool movable;
};

// The crowd passes test four agents at a time; Keep() writes out each lane.
using lanes::Abs;
using lanes::F4;
using lanes::I4;
using lanes::kLanes;
using lanes::Splat;

// The passes add up the neighbours' shares by the neighbours' x, then index, so the sums, to
// the last bit, do not depend on how the neighbours were found. A neighbour's key orders it so
// as one integer: x's bits made to count up with x (-0 taken as 0), then the index. No NaN
// passes a search's tests, so the keys are ordered as the comparisons of x would order them.
uint64_t OrderKey(float x, uint32_t j) {
    const uint32_t b = std::bit_cast<uint32_t>(x + 0.0f);
    const uint32_t order = b ^ (static_cast<uint32_t>(static_cast<int32_t>(b) >> 31) | 1u << 31);
    return static_cast<uint64_t>(order) << 32 | j;
}
uint32_t KeyIndex(uint64_t key) {
    return static_cast<uint32_t>(key);
}

// Agents binned on a grid of cells kRowCells times as tall as they are wide, so each finds
// those near it without looking at all of them.
class Neighbours {
public:
    // Bins `at` afresh; the storage is kept from one frame to the next.
    void Build(const std::vector<Vector3>& at, const std::vector<Body>& bodies, float cell) {
        const size_t n = at.size();
        x0_ = z0_ = 0;
        nx_ = nz_ = 1;
        start_.assign(2, 0);
        // Sized once: a resize to a smaller and back to a larger size would fill every place.
        Size(n);
        if (n == 0) return;
        float x0 = std::numeric_limits<float>::max(), z0 = x0;
        float x1 = std::numeric_limits<float>::lowest(), z1 = x1;
        for (const Vector3& p : at) {
            if (!std::isfinite(p.x) || !std::isfinite(p.z)) continue;
            x0 = std::min(x0, p.x);
            x1 = std::max(x1, p.x);
            z0 = std::min(z0, p.z);
            z1 = std::max(z1, p.z);
        }
        if (x0 > x1) x0 = x1 = z0 = z1 = 0;
        // A crowd spread far apart gets coarser cells rather than a huge empty grid.
        cell_ = std::max(cell, 1e-3f);
        row_ = cell_ * kRowCells;
        const float most = static_cast<float>(32 * n + 64);
        while ((std::floor((x1 - x0) / cell_) + 1) * (std::floor((z1 - z0) / row_) + 1) > most) {
            cell_ *= 2;
            row_ *= 2;
        }
        x0_ = x0;
        z0_ = z0;
        perCell_ = 1 / cell_;
        perRow_ = 1 / row_;
        nx_ = static_cast<int>(std::floor((x1 - x0) / cell_)) + 1;
        nz_ = static_cast<int>(std::floor((z1 - z0) / row_)) + 1;
        // Counted one place up, so that placing the agents leaves start_[c] at cell c's start.
        start_.assign(static_cast<size_t>(nx_ * nz_) + 2, 0);
        cellOf_.resize(n);
        for (size_t i = 0; i < n; ++i) {
            cellOf_[i] = static_cast<uint32_t>(CellX(at[i].x) + nx_ * CellZ(at[i].z));
            ++start_[cellOf_[i] + 2];
        }
        for (size_t c = 2; c < start_.size(); ++c)
            start_[c] += start_[c - 1];
        for (size_t i = 0; i < n; ++i) {
            const uint32_t k = start_[cellOf_[i] + 1]++;
            xs_[k] = at[i].x;
            zs_[k] = at[i].z;
            rs_[k] = bodies[i].r;
            js_[k] = static_cast<int32_t>(i);
            keys_[k] = OrderKey(at[i].x, static_cast<uint32_t>(i));
            movable_[k] = bodies[i].movable ? -1 : 0;
        }
    }
    // Calls fn(first, last) for the runs of places in the cells the box [x0, x1] x [z0, z1]
    // touches, one run per row of cells; the caller refuses those out of reach, itself too.
    template <class Fn>
    void Within(float x0, float x1, float z0, float z1, Fn fn) const {
        const int cx0 = CellX(x0), cx1 = CellX(x1), cz0 = CellZ(z0), cz1 = CellZ(z1);
        for (int cz = cz0; cz <= cz1; ++cz) {
            const size_t row = static_cast<size_t>(nx_ * cz);
            fn(start_[row + static_cast<size_t>(cx0)], start_[row + static_cast<size_t>(cx1) + 1]);
        }
    }

    // The key of the agent binned at place k, and the four agents from k on.
    uint64_t key(uint32_t k) const { return keys_[k]; }
    F4 X4(uint32_t k) const { return Load<F4>(xs_, k); }
    F4 Z4(uint32_t k) const { return Load<F4>(zs_, k); }
    F4 R4(uint32_t k) const { return Load<F4>(rs_, k); }
    I4 J4(uint32_t k) const { return Load<I4>(js_, k); }
    I4 Movable4(uint32_t k) const { return Load<I4>(movable_, k); }

private:
    // A load of four may start at any place: kLanes spare ones follow the last.
    void Size(size_t n) {
        const size_t m = n + kLanes;
        xs_.resize(m);
        zs_.resize(m);
        rs_.resize(m);
        js_.resize(m);
        movable_.resize(m);
        keys_.resize(m);
    }
    template <class V, class T>
    static V Load(const std::vector<T>& from, uint32_t k) {
        V v;
        std::memcpy(&v, from.data() + k, sizeof v);
        return v;
    }
    // Any rule that never puts a larger x in a lower cell finds the same agents: binning and
    // searching both use this one, and the kept shares are summed by x.
    int CellX(float x) const { return Clamp((x - x0_) * perCell_, nx_); }
    int CellZ(float z) const { return Clamp((z - z0_) * perRow_, nz_); }
    static int Clamp(float v, int n) {
        // max(0, NaN) is 0
        return static_cast<int>(std::min(std::max(0.0f, v), static_cast<float>(n - 1)));
    }

    float cell_ = 1, row_ = 1, perCell_ = 1, perRow_ = 1, x0_ = 0, z0_ = 0;
    int nx_ = 1, nz_ = 1;
    std::vector<uint32_t> start_{0, 0}, cellOf_;
    // The binned agents, cell after cell, a field to an array.
    std::vector<float> xs_, zs_, rs_;
    std::vector<int32_t> js_, movable_;  // movable_ is -1 for an agent that may move
    std::vector<uint64_t> keys_;
};

// Writes down the places of a run whose lanes pass, four at a time: `in(k)` tests the four
// from k. Lanes past the run's end are refused.
template <class Test>
size_t Keep(uint32_t first, uint32_t last, uint32_t* found, size_t count, Test in) {
    const I4 lane{0, 1, 2, 3};
#if defined(__SSE2__)
    // The lanes' sign bits pick which of the four places to write, packed to the front.
    static constexpr I4 kPacked[16] = {{0, 0, 0, 0}, {0, 0, 0, 0}, {1, 0, 0, 0}, {0, 1, 0, 0},
                                       {2, 0, 0, 0}, {0, 2, 0, 0}, {1, 2, 0, 0}, {0, 1, 2, 0},
                                       {3, 0, 0, 0}, {0, 3, 0, 0}, {1, 3, 0, 0}, {0, 1, 3, 0},
                                       {2, 3, 0, 0}, {0, 2, 3, 0}, {1, 2, 3, 0}, {0, 1, 2, 3}};
    // Counted by table: the baseline x86-64 we build for has no bit-count instruction.
    static constexpr uint8_t kPasses[16] = {0, 1, 1, 2, 1, 2, 2, 3, 1, 2, 2, 3, 2, 3, 3, 4};
    for (uint32_t k = first; k < last; k += kLanes) {
        const I4 pass = in(k) & (lane < Splat(static_cast<int32_t>(last - k)));
        const int mask = _mm_movemask_ps(reinterpret_cast<__m128>(pass));
        const I4 places = Splat(static_cast<int32_t>(k)) + kPacked[mask];
        std::memcpy(found + count, &places, sizeof places);
        count += kPasses[mask];
    }
#else
    for (uint32_t k = first; k < last; k += kLanes) {
        const I4 pass = in(k) & (lane < Splat(static_cast<int32_t>(last - k))) & Splat(1);
        found[count] = k;
        count += static_cast<size_t>(pass[0]);
        found[count] = k + 1;
        count += static_cast<size_t>(pass[1]);
        found[count] = k + 2;
        count += static_cast<size_t>(pass[2]);
        found[count] = k + 3;
        count += static_cast<size_t>(pass[3]);
    }
#endif
    return count;
}

// The keys differ, so any sort puts them in the one order.
[[gnu::noinline]] void SortMany(uint64_t* keys, size_t count) {
    std::sort(keys, keys + count);
}
// The keys in order. A handful at most, as a rule: each is placed in `spare` by how many are
// smaller, which spares the guesses an insertion sort's moves make.
inline const uint64_t* SortKeys(uint64_t* keys, size_t count, uint64_t* spare) {
    if (count > 16) {
        SortMany(keys, count);
        return keys;
    }
    for (size_t i = 0; i < count; ++i) {
        size_t rank = 0;
        for (size_t k = 0; k < count; ++k)
            rank += keys[k] < keys[i];
        spare[rank] = keys[i];
    }
    return spare;
}
// Round-off allowance for the boxes searched: wider than any test that follows.
float Margin(float size) {
    return 1e-3f * (1 + size);
}

// What a movement step works in, kept from frame to frame so that a step allocates nothing
// once the crowd has been seen at its largest.
struct Scratch {
    std::vector<Body> bodies;
    std::vector<Vector3> at, push;
    Neighbours near;
    // A search's finds, as places in `near`, then their keys: room for every agent.
    std::vector<uint32_t> found;
    std::vector<uint64_t> keys, sorted;

    void Fit() {
        found.resize(bodies.size() + kLanes);
        keys.resize(bodies.size());
        sorted.resize(bodies.size());
    }
};

// Bends `dir` to pass agents standing between this one and its next corner. Each passes the
// other on its own right when they meet head on.
Vector3 Sidestep(Scratch& scratch, float maxRadius, size_t self, Vector3 dir, float toCorner,
                 float speed) {
    const Body& me = scratch.bodies[self];
    const Neighbours& near = scratch.near;
    const float look = me.r + maxRadius + std::max(0.5f, speed * kLookAheadSeconds);
    const Vector3 side{dir.z, 0, -dir.x};
    const Vector3 here = scratch.at[self];
    const float lo = here.x - look, hi = here.x + look;
    // One in the way lies up to `look` ahead and less than me.r + maxRadius aside.
    const float aside = me.r + maxRadius;
    float bx0 = here.x, bx1 = here.x, bz0 = here.z, bz1 = here.z;
    for (float a : {0.0f, look}) {
        for (float l : {-aside, aside}) {
            Vector3 c = here + dir * a + side * l;
            bx0 = std::min(bx0, c.x);
            bx1 = std::max(bx1, c.x);
            bz0 = std::min(bz0, c.z);
            bz1 = std::max(bz1, c.z);
        }
    }
    const float m = Margin(look);
    // Every agent in the runs is tested; only those in the way are kept, which spares a
    // guess per agent that a crowd's jostling makes hard to call. (along > min(look, t) is
    // along > look or along > t, NaN or not.)
    const F4 hx = Splat(here.x), hz = Splat(here.z), dx = Splat(dir.x), dz = Splat(dir.z);
    const F4 sx = Splat(side.x), sz = Splat(side.z), myR = Splat(me.r);
    const F4 lo4 = Splat(lo), hi4 = Splat(hi), look4 = Splat(look), corner4 = Splat(toCorner);
    const I4 me4 = Splat(static_cast<int32_t>(self));
    uint32_t* found = scratch.found.data();
    size_t count = 0;
    near.Within(bx0 - m, bx1 + m, bz0 - m, bz1 + m, [&](uint32_t first, uint32_t last) {
        count = Keep(first, last, found, count, [&](uint32_t k) {
            const F4 x = near.X4(k), r = near.R4(k);
            const F4 offX = x - hx, offZ = near.Z4(k) - hz;
            const F4 along = offX * dx + offZ * dz;
            const F4 lateral = offX * sx + offZ * sz;
            return (x >= lo4) & (x <= hi4) & (near.J4(k) != me4) & ~(along <= Splat(0.0f)) &
                   ~(along > look4) & ~(along > corner4 + r) & ~(Abs(lateral) >= myR + r);
        });
    });
    uint64_t* keys = scratch.keys.data();
    for (size_t k = 0; k < count; ++k)
        keys[k] = near.key(found[k]);
    const uint64_t* order = SortKeys(keys, count, scratch.sorted.data());
    float steer = 0;
    for (size_t k = 0; k < count; ++k) {
        const uint32_t j = KeyIndex(order[k]);
        const float offX = scratch.at[j].x - here.x, offZ = scratch.at[j].z - here.z;
        const float u = offX * dir.x + offZ * dir.z, v = offX * side.x + offZ * side.z;
        float weight = (1 - std::fabs(v) / (me.r + scratch.bodies[j].r)) * (1 - u / look);
        // Negated by its sign bit, as -weight is: a branch here is a coin toss.
        steer += std::bit_cast<float>(std::bit_cast<uint32_t>(weight) ^ static_cast<uint32_t>(v > 0)
                                                                            << 31);
    }
    if (steer == 0) return dir;
    steer = std::clamp(steer, -2.0f, 2.0f);
    return (dir + side * steer).normalized();
}

// Pushes overlapping agents apart. An agent that may not move stands firm and the other one
// gives way; the mesh keeps the pushed ones inside when they move along it afterwards.
void Separate(Scratch& scratch, float maxRadius) {
    std::vector<Body>& bodies = scratch.bodies;
    if (bodies.size() < 2) return;
    std::vector<Vector3>& at = scratch.at;
    std::vector<Vector3>& push = scratch.push;
    scratch.Fit();
    uint32_t* found = scratch.found.data();
    uint64_t* keys = scratch.keys.data();
    Neighbours& near = scratch.near;
    at.resize(bodies.size());
    push.resize(bodies.size());
    for (int pass = 0; pass < kSeparationPasses; ++pass) {
        for (size_t i = 0; i < bodies.size(); ++i)
            at[i] = *bodies[i].pos;
        near.Build(at, bodies, maxRadius);
        std::fill(push.begin(), push.end(), Vector3{});
        bool any = false;
        for (size_t i = 0; i < bodies.size(); ++i) {
            const Body& bi = bodies[i];
            const float range = bi.r + maxRadius;
            const float lo = at[i].x - range, hi = at[i].x + range, m = Margin(range);
            const Vector3 here = at[i];
            // Tested whether they touch or not, as in Sidestep; each pair once.
            const F4 hx = Splat(here.x), hz = Splat(here.z), myR = Splat(bi.r);
            const F4 lo4 = Splat(lo), hi4 = Splat(hi);
            const I4 me4 = Splat(static_cast<int32_t>(i));
            const I4 mine4 = Splat(bi.movable ? -1 : 0);  // a pair counts when either may move
            size_t count = 0;
            near.Within(lo - m, hi + m, here.z - range - m, here.z + range + m,
                        [&](uint32_t first, uint32_t last) {
                            count = Keep(first, last, found, count, [&](uint32_t k) {
                                const F4 x = near.X4(k), reach = myR + near.R4(k);
                                const F4 dx = x - hx, dz = near.Z4(k) - hz;
                                const F4 d2 = dx * dx + dz * dz;
                                const I4 movable = near.Movable4(k) | mine4;
                                return (near.J4(k) > me4) & (x >= lo4) & (x <= hi4) & movable &
                                       ~(d2 >= reach * reach);
                            });
                        });
            for (size_t k = 0; k < count; ++k)
                keys[k] = near.key(found[k]);
            const uint64_t* order = SortKeys(keys, count, scratch.sorted.data());
            for (size_t k = 0; k < count; ++k) {
                const uint32_t j = KeyIndex(order[k]);
                const float u = at[j].x - here.x, v = at[j].z - here.z;
                float len = std::sqrt(u * u + v * v);
                // Two agents on the very same spot part along x.
                Vector3 n = len > 1e-5f ? Vector3{u / len, 0, v / len} : Vector3{1, 0, 0};
                const Body& bj = bodies[j];
                float overlap = (bi.r + bj.r - len) * kSeparationShare;
                float shareI = bi.movable ? (bj.movable ? 0.5f : 1.0f) : 0.0f;
                push[i] -= n * (overlap * shareI);
                push[j] += n * (overlap * (1.0f - shareI));
            }
            any |= count > 0;
        }
        if (!any) return;
        for (size_t i = 0; i < bodies.size(); ++i)
            *bodies[i].pos += push[i];
    }
}

}  // namespace

// ---- system -------------------------------------------------------------------------------

struct NavigationSystem::Impl {
    dtNavMesh* mesh = nullptr;
    dtNavMeshQuery* query = nullptr;
    dtQueryFilter filter;
    float centre[3] = {0, 0, 0};
    float halfSize[3] = {0, 0, 0};
    // Polygons joined by walkable edges share an island; nothing crosses between islands.
    dtPolyRef polyBase = 0;
    std::vector<int> island;  // by polygon index
    std::vector<std::vector<int>> islandPolys;
    std::vector<PathAgent*> live, facing;
    std::vector<Vector3> headings;
    std::vector<Quaternion> looks;
    std::vector<Ref<PathAgent>> arrivals;
    Scratch scratch;

    Impl() : query(dtAllocNavMeshQuery()) {}
    ~Impl() {
        dtFreeNavMeshQuery(query);
        dtFreeNavMesh(mesh);
    }
    void Free() {
        dtFreeNavMesh(mesh);
        mesh = nullptr;
        island.clear();
        islandPolys.clear();
        lastEnd.valid = false;
    }

    void FindIslands() {
        const dtMeshTile* tile = static_cast<const dtNavMesh*>(mesh)->getTile(0);
        polyBase = mesh->getPolyRefBase(tile);
        const int n = tile->header->polyCount;
        island.assign(static_cast<size_t>(n), -1);
        islandPolys.clear();
        std::vector<int> open;
        for (int seed = 0; seed < n; ++seed) {
            if (island[static_cast<size_t>(seed)] >= 0) continue;
            const int id = static_cast<int>(islandPolys.size());
            std::vector<int>& members = islandPolys.emplace_back();
            open.assign(1, seed);
            island[static_cast<size_t>(seed)] = id;
            while (!open.empty()) {
                int p = open.back();
                open.pop_back();
                members.push_back(p);
                const dtPoly& poly = tile->polys[p];
                for (int k = 0; k < poly.vertCount; ++k) {
                    unsigned short nei = poly.neis[k];
                    if (nei == 0 || (nei & DT_EXT_LINK)) continue;
                    int q = nei - 1;
                    if (island[static_cast<size_t>(q)] >= 0) continue;
                    island[static_cast<size_t>(q)] = id;
                    open.push_back(q);
                }
            }
        }
    }
    int IslandOf(dtPolyRef ref) const {
        unsigned int i = mesh->decodePolyIdPoly(ref);
        return i < island.size() ? island[i] : -1;
    }

    // Nearest polygon and point to (x, z): a close look first, then the whole mesh.
    bool Nearest(Vector3 p, dtPolyRef& ref, float* pt) const {
        ref = 0;
        if (!mesh) return false;
        const float c[3] = {p.x, 0, p.z};
        const float near[3] = {1, 2, 1};
        query->findNearestPoly(c, near, &filter, &ref, pt);
        if (ref) return true;
        const float far[3] = {std::fabs(p.x - centre[0]) + halfSize[0] + 1, 2,
                              std::fabs(p.z - centre[2]) + halfSize[2] + 1};
        query->findNearestPoly(c, far, &filter, &ref, pt);
        return ref != 0;
    }

    // The point nearest (x, z) among the polygons of one island.
    void NearestOnIsland(int id, Vector3 p, dtPolyRef& ref, float* pt) const {
        const float c[3] = {p.x, 0, p.z};
        float best = std::numeric_limits<float>::max();
        for (int i : islandPolys[static_cast<size_t>(id)]) {
            float q[3];
            dtPolyRef r = polyBase | static_cast<dtPolyRef>(i);
            if (dtStatusFailed(query->closestPointOnPoly(r, c, q, nullptr))) continue;
            float d = (q[0] - c[0]) * (q[0] - c[0]) + (q[2] - c[2]) * (q[2] - c[2]);
            if (d < best) {
                best = d;
                ref = r;
                dtVcopy(pt, q);
            }
        }
    }

    // A crowd chasing one target searches toward the very same point many times a frame:
    // the mesh point nearest it is looked up once for all of them.
    struct NearestEnd {
        bool valid = false;
        float x = 0, z = 0;
        dtPolyRef ref = 0;
        float pt[3] = {0, 0, 0};
    };
    mutable NearestEnd lastEnd;
    bool NearestToEnd(Vector3 to, dtPolyRef& ref, float* pt) const {
        // Compared bit for bit, so that -0 and 0 are not taken for each other.
        NearestEnd& c = lastEnd;
        if (!c.valid || std::memcmp(&c.x, &to.x, sizeof(float)) != 0 ||
            std::memcmp(&c.z, &to.z, sizeof(float)) != 0) {
            c.valid = true;
            c.x = to.x;
            c.z = to.z;
            Nearest(to, c.ref, c.pt);
        }
        ref = c.ref;
        dtVcopy(pt, c.pt);
        return ref != 0;
    }

    // A corridor from `startRef` to the reachable point nearest `to`; false when none.
    // `cut` tells that the corridor stops short of that point for want of room.
    bool Corridor(dtPolyRef startRef, const float* start, Vector3 to, dtPolyRef* path, int& n,
                  float* end, bool& cut) const {
        n = 0;
        cut = false;
        dtPolyRef endRef;
        if (!NearestToEnd(to, endRef, end)) return false;
        int from = IslandOf(startRef);
        if (from >= 0 && IslandOf(endRef) != from) NearestOnIsland(from, to, endRef, end);
        query->findPath(startRef, endRef, start, end, &filter, path, &n, kMaxPath);
        if (n <= 0) return false;
        cut = path[n - 1] != endRef;
        if (cut) {
            const float want[3] = {end[0], end[1], end[2]};
            query->closestPointOnPoly(path[n - 1], want, end, nullptr);
        }
        return true;
    }
};

struct PathAgent::State {
    dtPathCorridor corridor;
    bool seated = false;  // the corridor holds the agent's spot on the current mesh
    bool hasPath = false;
    bool searchWanted = false;
    bool stale = false;  // the destination moved (or was out of reach) since the last search
    bool armed = true;
    bool couldMove = false;
    float placedX = 0, placedZ = 0;  // where the agent last put its entity
    Vector3 searchedFor;
    Vector3 trackedTarget;     // the destination the corridor's end was last dragged to
    bool dragPending = false;  // the corridor's end is still to be dragged to trackedTarget
    double searchTime = -1e9;
    Vector3 velocity;
    Vector3 candidate;
    bool reachedEnd = false;
    int ncorners = 0;
    bool cornersCut = false;  // the corners stop after kSteerCorners; the walk goes on
    // The corners hold for the corridor as it was at change number `cornersAt`.
    uint32_t changes = 0, cornersAt = UINT32_MAX;
    float corners[kMaxCorners * 3];
    unsigned char cornerFlags[kMaxCorners];
    dtPolyRef cornerPolys[kMaxCorners];
};

NavigationSystem::NavigationSystem() : impl_(std::make_unique<Impl>()) {}
NavigationSystem::~NavigationSystem() = default;

bool NavigationSystem::hasMesh() const {
    return impl_->mesh != nullptr;
}

int NavigationSystem::polygonCount() const {
    if (!impl_->mesh) return 0;
    const dtNavMesh& m = *impl_->mesh;
    int count = 0;
    for (int i = 0; i < m.getMaxTiles(); ++i)
        if (const dtMeshTile* t = m.getTile(i); t && t->header) count += t->header->polyCount;
    return count;
}

void NavigationSystem::Clear() {
    impl_->Free();
    for (auto& ref : agents_) {
        if (PathAgent* a = ref.get()) {
            a->state_->seated = false;
            a->state_->hasPath = false;
        }
    }
}

bool NavigationSystem::Rebuild(const NavBuildInput& input) {
    Clear();
    input_ = input;
    NavMeshData data;
    std::string error;
    if (!BuildNavMeshData(input, data, error)) {
        Log::Warning("navigation mesh not built: " + error);
        return false;
    }
    dtNavMesh* mesh = dtAllocNavMesh();
    if (!mesh || dtStatusFailed(mesh->init(data.data, data.size, DT_TILE_FREE_DATA))) {
        dtFree(data.data);
        dtFreeNavMesh(mesh);
        Log::Warning("navigation mesh not built: Detour refused the tile");
        return false;
    }
    if (dtStatusFailed(impl_->query->init(mesh, kMaxSearchNodes))) {
        dtFreeNavMesh(mesh);
        Log::Warning("navigation mesh not built: no room for path searches");
        return false;
    }
    impl_->mesh = mesh;
    impl_->FindIslands();
    impl_->centre[0] = (input.boundsMin.x + input.boundsMax.x) * 0.5f;
    impl_->centre[2] = (input.boundsMin.z + input.boundsMax.z) * 0.5f;
    impl_->halfSize[0] = std::fabs(input.boundsMax.x - input.boundsMin.x) * 0.5f;
    impl_->halfSize[2] = std::fabs(input.boundsMax.z - input.boundsMin.z) * 0.5f;

    std::vector<Ref<PathAgent>> agents = agents_;
    for (auto& ref : agents) {
        PathAgent* a = ref.get();
        if (!a || !a->isActiveAndEnabled()) continue;
        if (Seat(*a, true) && a->hasDestination_) Search(*a);
    }
    return true;
}

bool NavigationSystem::NearestPoint(Vector3 point, Vector3& nearest) const {
    dtPolyRef ref;
    float pt[3];
    if (!impl_->Nearest(point, ref, pt)) return false;
    nearest = {pt[0], 0, pt[2]};
    return true;
}

std::vector<Vector3> NavigationSystem::FindPath(Vector3 from, Vector3 to) const {
    std::vector<Vector3> out;
    dtPolyRef startRef;
    float start[3], end[3];
    if (!impl_->Nearest(from, startRef, start)) return out;
    dtPolyRef path[kMaxPath];
    int n = 0;
    bool cut = false;
    if (!impl_->Corridor(startRef, start, to, path, n, end, cut)) return out;
    float straight[kMaxPath * 3];
    int count = 0;
    impl_->query->findStraightPath(start, end, path, n, straight, nullptr, nullptr, &count,
                                   kMaxPath);
    for (int i = 0; i < count; ++i)
        out.push_back(FromDt(&straight[i * 3]));
    return out;
}

std::vector<std::vector<Vector3>> NavigationSystem::Polygons() const {
    std::vector<std::vector<Vector3>> out;
    if (!impl_->mesh) return out;
    const dtNavMesh& m = *impl_->mesh;
    for (int i = 0; i < m.getMaxTiles(); ++i) {
        const dtMeshTile* t = m.getTile(i);
        if (!t || !t->header) continue;
        for (int p = 0; p < t->header->polyCount; ++p) {
            const dtPoly& poly = t->polys[p];
            if (poly.getType() != DT_POLYTYPE_GROUND) continue;
            std::vector<Vector3>& outline = out.emplace_back();
            for (int k = 0; k < poly.vertCount; ++k)
                outline.push_back(FromDt(&t->verts[poly.verts[k] * 3]));
        }
    }
    return out;
}

void NavigationSystem::OnSceneUnloading() {
    Clear();
}

void NavigationSystem::Register(PathAgent* agent) {
    agents_.push_back(agent);
}

void NavigationSystem::Unregister(PathAgent* agent) {
    std::erase_if(agents_, [agent](const Ref<PathAgent>& r) { return !r || r.get() == agent; });
}

bool NavigationSystem::Seat(PathAgent& a, bool snap) {
    PathAgent::State& s = *a.state_;
    s.seated = false;
    s.hasPath = false;
    s.velocity = {};
    dtPolyRef ref;
    float pt[3];
    Vector3 p = a.transform().position();
    if (!impl_->Nearest(p, ref, pt)) return false;
    s.corridor.reset(ref, pt);
    ++s.changes;
    if (snap && (pt[0] != p.x || pt[2] != p.z)) {
        a.transform().SetPosition({pt[0], p.y, pt[2]});
        p = {pt[0], p.y, pt[2]};
    }
    s.placedX = p.x;
    s.placedZ = p.z;
    s.seated = true;
    s.searchWanted = a.hasDestination_;
    return true;
}

float NavigationSystem::Remaining(const PathAgent& a) const {
    const PathAgent::State& s = *a.state_;
    const float none = std::numeric_limits<float>::infinity();
    // A disabled agent's corridor is not kept up, and may name polygons of an older mesh.
    if (!impl_->mesh || !s.seated || !s.hasPath || !a.isActiveAndEnabled()) return none;
    const dtPathCorridor& c = s.corridor;
    float straight[kMaxPath * 3];
    int count = 0;
    if (dtStatusFailed(impl_->query->findStraightPath(c.getPos(), c.getTarget(), c.getPath(),
                                                      c.getPathCount(), straight, nullptr, nullptr,
                                                      &count, kMaxPath)) ||
        count == 0)
        return none;
    Vector3 from = FromDt(c.getPos());
    return WalkLength(from, straight, count);
}

bool NavigationSystem::Search(PathAgent& a) {
    PathAgent::State& s = *a.state_;
    if (!s.seated && !Seat(a, true)) return false;
    s.searchWanted = false;
    if (!a.hasDestination_) return false;
    dtPolyRef path[kMaxPath];
    int n = 0;
    float end[3];
    bool cut = false;
    s.searchedFor = s.trackedTarget = a.destination_;
    s.searchTime = a.engine().time().time;
    if (!impl_->Corridor(s.corridor.getFirstPoly(), s.corridor.getPos(), a.destination_, path, n,
                         end, cut)) {
        s.hasPath = false;
        return false;
    }
    s.corridor.setCorridor(end, path, n);
    s.dragPending = false;
    ++s.changes;
    s.hasPath = true;
    // Too far to hold in one corridor: search again on the way.
    s.stale = cut;
    return true;
}

void NavigationSystem::AfterUpdate() {
    float dt = Time::deltaTime();
    auto start = std::chrono::steady_clock::now();
    if (dt > 0) Step(dt);
    lastStepSeconds_ =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void NavigationSystem::Step(float dt) {
    if (!impl_->mesh || agents_.empty()) return;
    dtNavMeshQuery* q = impl_->query;
    const dtQueryFilter* f = &impl_->filter;

    std::vector<PathAgent*>& live = impl_->live;
    live.clear();
    for (auto& ref : agents_)
        if (PathAgent* a = ref.get(); a && a->isActiveAndEnabled()) {
            live.push_back(a);
            // Asked for early: the next pass starts on every agent's state.
            __builtin_prefetch(a->state_.get());
        }
    if (live.empty()) return;
    const double now = live.front()->engine().time().time;

    // Seat newcomers, follow moves made by others, note destination changes. What others do
    // with the entity is theirs: the agent only keeps track, and its own next step starts
    // from the nearest point of the mesh.
    // An agent placed under another's transform moves with its parent's turn, so the turns
    // are then made in the agents' order; else they wait until all have moved.
    bool nested = false;
    for (PathAgent* a : live) {
        PathAgent::State& s = *a->state_;
        nested |= a->transform().parentEntity() != nullptr;
        if (!s.seated && !Seat(*a, true)) continue;
        Vector3 p = a->transform().position();
        float dx = p.x - s.placedX, dz = p.z - s.placedZ;
        if (dx * dx + dz * dz > 1e-10f) {
            if (dx * dx + dz * dz > kFollowLimit * kFollowLimit) {
                if (!Seat(*a, false)) continue;
            } else {
                const float np[3] = {p.x, 0, p.z};
                s.corridor.movePosition(np, q, f);
                ++s.changes;
                s.placedX = p.x;
                s.placedZ = p.z;
            }
        }
        if (!a->hasDestination_) continue;
        if (!s.hasPath) {
            s.searchWanted = true;
            continue;
        }
        if (DistXZ(a->destination_, s.trackedTarget) > 1e-3f) {
            // Dragged after the searches: a search this frame replaces the whole corridor.
            s.dragPending = true;
            // The drag reads the corridor's last polygon, which by then the searches may have
            // kept waiting in memory.
            __builtin_prefetch(s.corridor.getPath() + std::max(0, s.corridor.getPathCount() - 1));
            s.trackedTarget = a->destination_;
            s.stale = true;
            if (DistXZ(a->destination_, s.searchedFor) > kResearchDistance) s.searchWanted = true;
        }
        if (s.stale && now - s.searchTime >= kResearchInterval) s.searchWanted = true;
    }

    // Full searches, a few per frame, taking turns so that none waits for long.
    {
        int budget = std::max(1, maxPathSearchesPerFrame);
        const size_t n = live.size();
        size_t start = searchCursor_ % n, last = n;
        for (size_t k = 0; k < n && budget > 0; ++k) {
            size_t i = (start + k) % n;
            if (!live[i]->state_->searchWanted || !live[i]->state_->seated) continue;
            Search(*live[i]);
            --budget;
            last = i;
        }
        if (last != n) searchCursor_ = last + 1;
    }
    // Dragging a corridor's end walks the mesh from the old end to the new one and merges the
    // polygons walked into the corridor, as dtPathCorridor::moveTargetPosition does. The walk
    // depends only on its two ends, so a crowd whose corridors end together walks it once.
    struct Drag {
        bool valid = false;
        dtPolyRef from = 0;
        float start[3], to[3], result[3];
        dtStatus status = 0;
        dtPolyRef visited[kDragVisited];
        int nvisited = 0;
    } drag;
    for (PathAgent* a : live) {
        PathAgent::State& s = *a->state_;
        if (!s.dragPending) continue;
        s.dragPending = false;
        const float t[3] = {s.trackedTarget.x, 0, s.trackedTarget.z};
        const dtPolyRef last = s.corridor.getLastPoly();
        const float* end = s.corridor.getTarget();
        // Bit for bit, as for the shared nearest point.
        if (!drag.valid || drag.from != last || std::memcmp(drag.start, end, sizeof drag.start) ||
            std::memcmp(drag.to, t, sizeof drag.to)) {
            drag.valid = true;
            drag.from = last;
            dtVcopy(drag.start, end);
            dtVcopy(drag.to, t);
            drag.nvisited = 0;
            drag.status = q->moveAlongSurface(last, end, t, f, drag.result, drag.visited,
                                              &drag.nvisited, kDragVisited);
        }
        if (dtStatusSucceed(drag.status)) {
            dtPolyRef path[kMaxPath];
            const int n = s.corridor.getPathCount();
            std::copy(s.corridor.getPath(), s.corridor.getPath() + n, path);
            s.corridor.setCorridor(
                drag.result, path,
                dtMergeCorridorEndMoved(path, n, kMaxPath, drag.visited, drag.nvisited));
        }
        ++s.changes;
    }

    // Steer toward the next corner of the path, sidestepping agents in the way.
    Scratch& scratch = impl_->scratch;
    std::vector<Body>& bodies = scratch.bodies;
    bodies.clear();
    // The steering reads where everyone stood while the bodies' own places move as it goes.
    std::vector<Vector3>& at = scratch.at;
    at.clear();
    float maxRadius = 0;
    for (PathAgent* a : live) {
        PathAgent::State& s = *a->state_;
        if (!s.seated) continue;
        s.candidate = FromDt(s.corridor.getPos());
        bodies.push_back({&s.candidate, std::max(0.0f, a->radius), a->canMove});
        at.push_back(s.candidate);
        maxRadius = std::max(maxRadius, bodies.back().r);
    }
    Neighbours& near = scratch.near;
    near.Build(at, bodies, maxRadius);
    scratch.Fit();
    for (size_t bi = 0, li = 0; li < live.size(); ++li) {
        PathAgent* a = live[li];
        PathAgent::State& s = *a->state_;
        if (!s.seated) continue;
        const size_t self = bi++;
        const Vector3 here = s.candidate;
        if (!s.hasPath) {
            s.ncorners = 0;
            s.cornersCut = false;
        } else {
            // Steering needs the first corner only, and whether it is the end. The corners
            // after it only tell whether the end is within arrival distance, which it cannot
            // be when the second corner lies farther than that from the first. Detour fills
            // a short buffer with the first corners of the same walk.
            if (s.cornersAt != s.changes) {
                s.ncorners = s.corridor.findCorners(s.corners, s.cornerFlags, s.cornerPolys,
                                                    kSteerCorners + 1, q, f);
                s.cornersAt = s.changes;
                s.cornersCut =
                    s.ncorners == 0 || !(s.cornerFlags[s.ncorners - 1] & DT_STRAIGHTPATH_END);
            }
            if (s.cornersCut &&
                !(s.ncorners == kSteerCorners &&
                  DistXZ(FromDt(&s.corners[0]), FromDt(&s.corners[3])) > a->endReachedDistance)) {
                s.ncorners = s.corridor.findCorners(s.corners, s.cornerFlags, s.cornerPolys,
                                                    kMaxCorners, q, f);
                s.cornersCut = false;
            }
        }
        bool arrived = a->hasDestination_ && DistXZ(here, a->destination_) <= a->endReachedDistance;
        if (!a->canMove || arrived || s.ncorners == 0 || a->maxSpeed <= 0) {
            s.velocity = {};
            continue;
        }
        Vector3 to = Vector3{s.corners[0], 0, s.corners[2]} - here;
        float len = to.magnitude();
        if (len < 1e-5f) {
            s.velocity = {};
            continue;
        }
        Vector3 dir = to / len;
        dir = Sidestep(scratch, maxRadius, self, dir, len, a->maxSpeed);
        Vector3 desired = dir * a->maxSpeed;
        Vector3 change = desired - s.velocity;
        float most = a->acceleration > 0 ? a->acceleration * dt : std::numeric_limits<float>::max();
        float size = change.magnitude();
        s.velocity += size > most ? change * (most / size) : change;
        Vector3 step = s.velocity * dt;
        bool lastCorner = s.ncorners == 1 && (s.cornerFlags[0] & DT_STRAIGHTPATH_END);
        if (lastCorner && step.magnitude() > len) step = to;
        s.candidate += step;
    }

    Separate(scratch, maxRadius);

    // Move along the mesh surface (it never leaves it) and place the entities.
    std::vector<Ref<PathAgent>>& arrivals = impl_->arrivals;
    arrivals.clear();
    std::vector<PathAgent*>& facing = impl_->facing;
    facing.clear();
    auto heading = [](const PathAgent& a) {
        return Vector3{a.state_->velocity.x, 0, a.state_->velocity.z};
    };
    auto turn = [dt](PathAgent& a, const Quaternion& look) {
        Transform& tr = a.transform();
        tr.SetRotation(a.rotationSpeed > 0
                           ? Quaternion::RotateTowards(tr.rotation(), look, a.rotationSpeed * dt)
                           : look);
    };
    for (PathAgent* a : live) {
        PathAgent::State& s = *a->state_;
        if (!s.seated) continue;
        const float* pos = s.corridor.getPos();
        if (s.candidate.x != pos[0] || s.candidate.z != pos[2]) {
            const float np[3] = {s.candidate.x, 0, s.candidate.z};
            s.corridor.movePosition(np, q, f);
            ++s.changes;
            pos = s.corridor.getPos();
            Transform& tr = a->transform();
            Vector3 old = tr.position();
            tr.SetPosition({pos[0], old.y, pos[2]});
            s.placedX = pos[0];
            s.placedZ = pos[2];
        }
        if (s.velocity.sqrMagnitude() > 1e-6f) {
            // Together, the turns' roots and divisions are worked out four at a time.
            if (nested)
                turn(*a, Quaternion::LookRotation(heading(*a)));
            else
                facing.push_back(a);
        }

        Vector3 here = FromDt(pos);
        float toDest = a->hasDestination_ ? DistXZ(here, a->destination_)
                                          : std::numeric_limits<float>::infinity();
        bool within = toDest <= a->endReachedDistance;
        // Near the end of a path that stops short of the destination; a walk past two corners
        // that lie farther apart than the arrival distance is not.
        bool nearEnd = false;
        if (s.hasPath && !within && !s.cornersCut) {
            Vector3 from = here;
            float rem = WalkLength(from, s.corners, s.ncorners);
            if (s.ncorners == 0 || !(s.cornerFlags[s.ncorners - 1] & DT_STRAIGHTPATH_END))
                rem += DistXZ(from, FromDt(s.corridor.getTarget()));
            nearEnd = rem <= a->endReachedDistance;
        }
        s.reachedEnd = s.hasPath && (within || nearEnd);

        if (a->canMove && !s.couldMove) s.armed = true;
        s.couldMove = a->canMove;
        if (!within) {
            if (toDest > a->endReachedDistance + kRearmMargin) s.armed = true;
        } else if (s.armed && a->canMove) {
            s.armed = false;
            arrivals.push_back(a);
        }
    }

    std::vector<Vector3>& headings = impl_->headings;
    std::vector<Quaternion>& looks = impl_->looks;
    headings.resize(facing.size());
    looks.resize(facing.size());
    for (size_t k = 0; k < facing.size(); ++k)
        headings[k] = heading(*facing[k]);
    Quaternion::LookRotations(headings.data(), looks.data(), facing.size());
    for (size_t k = 0; k < facing.size(); ++k)
        turn(*facing[k], looks[k]);
    for (auto& ref : arrivals)
        if (PathAgent* a = ref.get(); a && a->isActiveAndEnabled()) a->OnTargetReached();
}

// ---- agent --------------------------------------------------------------------------------

PathAgent::PathAgent() : state_(std::make_unique<State>()) {
    state_->corridor.init(kMaxPath);
}
PathAgent::~PathAgent() = default;

void PathAgent::OnEnable() {
    system_ = engine().GetSystem<NavigationSystem>();
    if (!system_) {
        Log::Warning("PathAgent on '" + entity().name + "' has no navigation system to walk in");
        return;
    }
    // Seated on the next step, so a move made while disabled is picked up.
    state_->seated = false;
    state_->hasPath = false;
    state_->armed = true;
    state_->couldMove = false;
    system_->Register(this);
}

void PathAgent::OnDisable() {
    if (system_) system_->Unregister(this);
    state_->velocity = {};
}

void PathAgent::SetDestination(Vector3 point) {
    destination_ = point;
    hasDestination_ = true;
    // Read before the next step, the old arrival must not stand for the new point. A crowd
    // chasing its target sets one every frame, mostly while far from it: the place is read
    // only when there is an arrival to undo.
    if (state_->reachedEnd && DistXZ(point, transform().position()) > endReachedDistance)
        state_->reachedEnd = false;
}

void PathAgent::ClearDestination() {
    hasDestination_ = false;
    state_->hasPath = false;
    state_->reachedEnd = false;
    state_->searchWanted = false;
    if (state_->seated) {
        state_->corridor.reset(state_->corridor.getFirstPoly(), state_->corridor.getPos());
        ++state_->changes;
    }
}

void PathAgent::Teleport(Vector3 point) {
    transform().SetPosition(point);
    state_->seated = false;
    state_->hasPath = false;
    if (system_ && isActiveAndEnabled() && system_->Seat(*this, true) && hasDestination_)
        system_->Search(*this);
}

void PathAgent::SearchPath() {
    if (system_ && isActiveAndEnabled() && hasDestination_) system_->Search(*this);
}

bool PathAgent::hasPath() const {
    return state_->hasPath;
}
bool PathAgent::reachedEndOfPath() const {
    return state_->reachedEnd;
}
Vector3 PathAgent::velocity() const {
    return state_->velocity;
}
float PathAgent::remainingDistance() const {
    if (!state_->hasPath || !system_) return std::numeric_limits<float>::infinity();
    return system_->Remaining(*this);
}

VC_REGISTER_COMPONENT(PathAgent) {
    return PathAgent::Definition();
}

void DestinationSetter::Update() {
    if (!target) return;
    if (!agent_) agent_ = GetComponent<PathAgent>();
    if (agent_) agent_->SetDestination(target->transform().position());
}

VC_REGISTER_COMPONENT(DestinationSetter) {
    return ComponentDef<DestinationSetter>("DestinationSetter")
        .Field("target", &DestinationSetter::target);
}
