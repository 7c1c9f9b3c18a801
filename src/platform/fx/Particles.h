#pragma once
// Particle systems: small CPU emitters that designers describe in templates (assets/cfx/).
// The simulation runs in scaled game time on the engine's random stream, so a headless run
// with a given seed always produces the same particles; the window draws what `particles()`
// exposes.

#include <span>
#include <string>
#include <vector>

#include "platform/engine/Api.h"

// A designer range: a bare number means both ends, [a, b] a range drawn from.
struct MinMax {
    float min = 0;
    float max = 0;
    constexpr MinMax() = default;
    constexpr MinMax(float v) : min(v), max(v) {}  // NOLINT: a number reads as a fixed range
    constexpr MinMax(float lo, float hi) : min(lo), max(hi) {}
    float Draw() const;
};

template <>
struct Codec<MinMax> {
    static Json Write(MinMax v);
    static bool Read(MinMax& v, const Json& j, ReadContext& ctx);
};

struct ParticleBurst {
    float time = 0;  // seconds into each cycle of the main duration
    int count = 10;
    static const FieldTable<ParticleBurst>& Fields();
};

enum class ParticleShape { Point, Sphere, Cone, Ring };
VC_ENUM_NAMES(ParticleShape, "Point", "Sphere", "Cone", "Ring");

enum class SimulationSpace { Local, World };
VC_ENUM_NAMES(SimulationSpace, "Local", "World");

struct Particle {
    Vector3 position;  // in the system's simulation space
    Vector3 velocity;
    float age = 0;
    float lifetime = 1;
    float startSize = 1;
    float size = 1;
    Color color;
};

class ParticleSystem : public Component {
public:
    // ---- designer fields ----
    float duration = 1;  // the main duration: one emission cycle, seconds
    bool looping = false;
    MinMax startLifetime{1};
    MinMax startSpeed{2};
    MinMax startSize{0.2f};
    float endSizeScale = 1;  // size at the end of a particle's life, relative to its start
    Color startColor = Color::white();
    Color endColor = Color::white();  // colours fade from start to end over each life
    float gravity = 0;                // units/s² downward; negative rises
    float orbitalSpeed = 0;           // degrees/s around the system's up axis (swirls)
    float rateOverTime = 10;          // particles per second
    std::vector<ParticleBurst> bursts;
    ParticleShape shape = ParticleShape::Sphere;
    float radius = 0.5f;
    float angle = 25;  // cone half-angle, degrees
    int maxParticles = 100;
    SimulationSpace simulationSpace = SimulationSpace::Local;
    bool playOnAwake = true;

    void Awake() override;
    void Update() override;

    // Starts a new cycle from time 0; does nothing while the system is emitting.
    void Play();
    // Stops emitting; living particles finish their lives.
    void Stop();
    // Removes every living particle at once.
    void Clear();
    // From Play until emission has ended and the last particle has died.
    bool isPlaying() const { return emitting_ || alive_ > 0; }
    bool isEmitting() const { return emitting_; }
    int particleCount() const { return alive_; }
    float time() const { return static_cast<float>(cycleTime_); }  // into the current cycle
    std::span<const Particle> particles() const { return {pool_.data(), size_t(alive_)}; }
    // A particle's position in the world, whichever space the system simulates in.
    Vector3 WorldPosition(const Particle& p) const;

    // Advances the system by `dt` seconds (Update passes the scaled frame time).
    void Simulate(float dt);

private:
    void Reserve();
    void EmitBetween(double from, double to);  // bursts due in [from, to) of the cycle
    void Emit(int count);
    struct Frame {  // the emitter's world pose, taken once per emission
        Vector3 origin;
        Quaternion rotation;
        Vector3 scale{1, 1, 1};
    };
    void Spawn(Particle& p, const Frame* world);

    std::vector<Particle> pool_;  // living particles first; grown once, never per frame
    int alive_ = 0;
    bool emitting_ = false;
    double cycleTime_ = 0;
    double rateCarry_ = 0;
};

// The effect templates of an asset folder, in file-name order: ids "cfx/NAME" and the names of
// their root entities. A template that does not load, or holds no particle system, is left out
// with a line in `errors`.
struct EffectAsset {
    std::string id;
    std::string name;
};
std::vector<EffectAsset> LoadEffectFolder(const std::string& folder,
                                          std::vector<std::string>& errors);
