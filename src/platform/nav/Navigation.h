#pragma once
// Walking enemies: a navigation mesh built per room, path-following agents that steer along it
// and keep a little apart, and a component that keeps an agent's destination on a target.
//
// The floor is the x-z plane at y = 0. The mesh is the room's floor rectangle minus the
// footprints of its solid obstacles, both pulled in by the agent radius, so an agent's centre
// anywhere on the mesh keeps its body clear of walls. Agents move in the update phase on
// scaled time, with no wall clock and no threads: the same inputs give the same walk.

#include <memory>
#include <string>
#include <vector>

#include "platform/engine/Api.h"

// A solid thing standing on the floor. Only its footprint on the floor counts, and only when
// its vertical extent (center.y +- halfExtents.y) overlaps the agents' height above the floor.
struct NavObstacle {
    enum Shape { Box, Circle };
    Shape shape = Box;
    Vector3 center;
    Vector3 halfExtents{0.5f, 0.5f, 0.5f};  // box half sizes; for a circle only y is used
    float yawDegrees = 0;                   // box turn about y, positive turns +z toward +x
    float radius = 0.5f;                    // circle footprint
};

struct NavBuildInput {
    // The walkable floor rectangle; y is ignored.
    Vector3 boundsMin;
    Vector3 boundsMax;
    std::vector<NavObstacle> obstacles;
    float agentRadius = 0.5f;
    float agentHeight = 2.0f;
    // Footprints grow by up to ~1.7 cells beyond the radius, so finer cells leave wider
    // passages, at a build cost that grows with the cell count (NavBench measures a 40 x 40
    // room).
    float cellSize = 0.2f;
};

class PathAgent;

// The navigation world: install one per engine with AddSystem before agents are created.
// Agents move right after the frame's Update, on scaled time, so a time scale of 0 holds them.
class NavigationSystem : public EngineSystem {
public:
    NavigationSystem();
    ~NavigationSystem() override;

    // Replaces the mesh. Existing agents are put back on the new mesh at once (snapped to it
    // when their spot became blocked) and their paths searched again. Returns false, with a
    // warning, when nothing is walkable or the input is unusable; the old mesh is gone then.
    bool Rebuild(const NavBuildInput& input);
    void Clear();
    bool hasMesh() const;
    int polygonCount() const;
    const NavBuildInput& lastInput() const { return input_; }

    // The point of the mesh nearest to `point` (x-z), or false without a mesh.
    bool NearestPoint(Vector3 point, Vector3& nearest) const;
    // The corners of the shortest walk from `from` to the reachable point nearest `to`, both
    // ends included; empty without a mesh.
    std::vector<Vector3> FindPath(Vector3 from, Vector3 to) const;
    // The mesh polygons' outlines, for debug drawing and checks.
    std::vector<std::vector<Vector3>> Polygons() const;

    // Full path searches run per frame for agents whose destination moved; the rest follow
    // their old path, with its end dragged along, until their turn comes.
    int maxPathSearchesPerFrame = 32;

    size_t agentCount() const { return agents_.size(); }
    // Time the last frame's agent movement took (path corridors, steering), for benchmarks.
    double lastStepSeconds() const { return lastStepSeconds_; }

    void AfterUpdate() override;
    void OnSceneUnloading() override;

private:
    friend class PathAgent;
    struct Impl;
    double lastStepSeconds_ = 0;

    void Register(PathAgent* agent);
    void Unregister(PathAgent* agent);
    void Step(float dt);
    bool Seat(PathAgent& agent, bool snap);
    bool Search(PathAgent& agent);
    float Remaining(const PathAgent& agent) const;

    std::unique_ptr<Impl> impl_;
    NavBuildInput input_;
    std::vector<Ref<PathAgent>> agents_;
    size_t searchCursor_ = 0;
};

// Walks its entity along the mesh toward a destination.
//
// Steers at up to `maxSpeed` while `canMove`, turning to face its motion, and stands still the
// moment `canMove` goes off. It stops once within `endReachedDistance` of the destination and
// calls OnTargetReached() there, once per approach: it is armed again when the agent leaves
// that distance (by a few centimetres, so jostling at the edge is not a new approach) or when
// `canMove` goes off and on. A destination off the mesh or out of reach
// leads to the reachable point nearest it. An agent placed off the mesh (created, enabled,
// teleported, or caught by a rebuild) is snapped onto it; moves made by others are left as
// they are until the agent next walks, from the nearest point of the mesh.
class PathAgent : public Component {
public:
    PathAgent();
    ~PathAgent() override;

    bool canMove = true;
    float maxSpeed = 1;
    float endReachedDistance = 0.2f;
    float acceleration = 20;    // units/s^2; 0 or less: reaches its speed at once
    float rotationSpeed = 360;  // degrees/s; 0 or less: faces its motion at once
    float radius = 0.5f;        // how close other agents may come

    void SetDestination(Vector3 point);
    void ClearDestination();
    // Puts the entity at `point` (snapped onto the mesh) and searches its path from there.
    void Teleport(Vector3 point);
    // Searches the path to the destination now instead of waiting for its turn.
    void SearchPath();

    Vector3 destination() const { return destination_; }
    bool hasDestination() const { return hasDestination_; }
    bool hasPath() const;
    // Within `endReachedDistance` of the destination, or of the end of a path that stops short.
    bool reachedEndOfPath() const;
    Vector3 velocity() const;
    // From where the agent stands along its path to the path's end; infinite without a path.
    float remainingDistance() const;

    void OnEnable() override;
    void OnDisable() override;

    // The designer fields, for this type or a derived agent's registration:
    //   VC_REGISTER_COMPONENT(Enemy_PathFinding) {
    //       return PathAgent::Definition<Enemy_PathFinding>("Enemy_PathFinding");
    //   }
    template <class T = PathAgent>
    static ComponentDef<T> Definition(const char* typeName = "PathAgent") {
        static_assert(std::is_base_of_v<PathAgent, T>);
        return ComponentDef<T>(typeName)
            .template Field<bool>("canMove", &PathAgent::canMove)
            .template Field<float>("maxSpeed", &PathAgent::maxSpeed)
            .template Field<float>("endReachedDistance", &PathAgent::endReachedDistance)
            .template Field<float>("acceleration", &PathAgent::acceleration)
            .template Field<float>("rotationSpeed", &PathAgent::rotationSpeed)
            .template Field<float>("radius", &PathAgent::radius);
    }

protected:
    // Called once per approach, from the movement step right after the frame's Update.
    virtual void OnTargetReached() {}

private:
    friend class NavigationSystem;
    struct State;

    std::unique_ptr<State> state_;
    NavigationSystem* system_ = nullptr;
    Vector3 destination_;
    bool hasDestination_ = false;
};

// Keeps the agent on the same entity heading for `target`, every frame.
class DestinationSetter : public Component {
public:
    Ref<Entity> target;

    void Update() override;

private:
    Ref<PathAgent> agent_;
};
