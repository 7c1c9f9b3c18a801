/*
 * Runs particle emitters for a counted number of frames and checks how many particles exist, where
 * they are and how they look. Most emitters are built from JSON fields placed in a template, the
 * same path a designer's data takes; one is added and changed in code. Particles appear as the
 * engine steps, so a test runs frames before it reads them. The cases use fixed rates, long
 * lifetimes or zero speed where they can, which makes the expected numbers simple arithmetic.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "platform/fx/Particles.h"

namespace {

class ParticlesTest : public ::testing::Test {
protected:
    // An emitter built the designer's way: fields from a template, set before Awake.
    ParticleSystem* Make(const std::string& fields, Vector3 at = {}) {
        // The fields are pasted in as JSON text after a trailing comma, so they must hold at least
        // one member and no comma at the end. Each call replaces the same template id; emitters
        // built earlier keep their own values.
        TemplateLibrary::Get().Define("test/emitter",
                                      Json::parse(R"({"name": "Emitter", "components": [{"type":
                "ParticleSystem", )" + fields + "}]}"));
        Entity* e = Instantiate("test/emitter", at);
        // Null when the template does not load, which lets a caller stop with an assertion.
        return e ? e->GetComponent<ParticleSystem>() : nullptr;
    }
    void RunSeconds(double s) { engine.RunFrames(static_cast<int>(std::lround(s * 60))); }
    Engine engine;
};

TEST_F(ParticlesTest, EmissionFollowsBurstsRateLoopingAndTheCap) {
    struct Case {
        const char* what;
        const char* fields;
        double seconds;
        int count;
        bool playing;
    };
    // A lifetime of 100 seconds keeps particles from dying, so the count equals what was emitted.
    // A rate of 20 gives 10 after half a second and stops at 20, as the main duration is then
    // over. Looping every 0.5 seconds, a burst of 5 fires at 0, 0.5 and 1, making 15 by 1.25
    // seconds. An emitter still counts as playing while particles remain, so just the last row
    // ends.
    const Case cases[] = {
        {"first burst only", R"("bursts": [{"time": 0, "count": 10}, {"time": 0.5, "count": 5}],
            "rateOverTime": 0, "startLifetime": 100)",
         0.25, 10, true},
        {"both bursts", R"("bursts": [{"time": 0, "count": 10}, {"time": 0.5, "count": 5}],
            "rateOverTime": 0, "startLifetime": 100)",
         0.75, 15, true},
        {"bursts do not repeat without looping",
         R"("bursts": [{"time": 0, "count": 10}, {"time": 0.5, "count": 5}],
            "rateOverTime": 0, "startLifetime": 100)",
         3, 15, true},
        {"rate halfway", R"("rateOverTime": 20, "startLifetime": 100, "maxParticles": 500)", 0.5,
         10, true},
        {"rate stops at the main duration",
         R"("rateOverTime": 20, "startLifetime": 100, "maxParticles": 500)", 3, 20, true},
        {"looping repeats the burst every cycle", R"("looping": true, "duration": 0.5,
            "rateOverTime": 0, "bursts": [{"time": 0, "count": 5}], "startLifetime": 100)",
         1.25, 15, true},
        {"looping rate keeps going", R"("looping": true, "duration": 0.5, "rateOverTime": 20,
            "startLifetime": 100, "maxParticles": 500)",
         2.5, 50, true},
        {"never above maxParticles", R"("rateOverTime": 1000, "maxParticles": 30,
            "startLifetime": 100)",
         0.5, 30, true},
        {"short lives end the play", R"("bursts": [{"time": 0, "count": 10}],
            "rateOverTime": 0, "startLifetime": 0.2)",
         1.5, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ParticleSystem* ps = Make(c.fields);
        ASSERT_NE(ps, nullptr);
        RunSeconds(c.seconds);
        EXPECT_EQ(ps->particleCount(), c.count);
        EXPECT_EQ(ps->isPlaying(), c.playing);
        // Removes the emitter and steps a frame, so that the next row starts without it.
        Destroy(&ps->entity());
        engine.RunFrames(1);
    }
}

TEST_F(ParticlesTest, ACapRaisedByCodeAfterAwakeHolds) {
    auto* ps = engine.CreateEntity("Emitter")->AddComponent<ParticleSystem>();  // plays at once
    // Set after Awake has run, so the cap must be read while emitting and not fixed at the start.
    // Half a second at 2000 asks for 1000 particles, and 300 are allowed.
    ps->maxParticles = 300;
    ps->rateOverTime = 2000;
    ps->startLifetime = 100;
    RunSeconds(0.5);
    EXPECT_EQ(ps->particleCount(), 300);
}

TEST_F(ParticlesTest, StopEndsEmissionButLetsParticlesLiveAndPlayRestarts) {
    // Looping, so emission would not end by itself. At 60 a second and half a second of life about
    // 30 are alive; the check for more than 20 leaves room for particles at the edge of their
    // life.
    ParticleSystem* ps = Make(R"("rateOverTime": 60, "startLifetime": 0.5, "looping": true)");
    RunSeconds(0.5);
    int before = ps->particleCount();
    EXPECT_GT(before, 20);
    ps->Stop();
    engine.RunFrames(1);
    EXPECT_LE(ps->particleCount(), before);
    EXPECT_TRUE(ps->isPlaying());  // still showing what it emitted
    // Longer than the 0.5 second lifetime, so the last particle emitted before Stop has died too
    // and the system no longer counts as playing.
    RunSeconds(0.6);
    EXPECT_EQ(ps->particleCount(), 0);
    EXPECT_FALSE(ps->isPlaying());
    // Play has to start emission again after a full stop: a quarter of a second at 60 gives about
    // 15.
    ps->Play();
    RunSeconds(0.25);
    EXPECT_GT(ps->particleCount(), 10);
}

TEST_F(ParticlesTest, PausedGameTimeFreezesTheSystem) {
    ParticleSystem* ps = Make(R"("rateOverTime": 40, "startLifetime": 0.3, "startSpeed": 1)");
    // Stops short of the 0.3 second lifetime, while the count is still growing: about 10 particles
    // now, levelling off near 12. Had it already levelled off, the count could be the same after
    // the pause and the last check would prove nothing.
    RunSeconds(0.25);
    int count = ps->particleCount();
    ASSERT_GT(count, 0);
    Vector3 first = ps->particles()[0].position;
    Time::SetTimeScale(0);
    RunSeconds(2);
    EXPECT_EQ(ps->particleCount(), count);
    EXPECT_EQ(ps->particles()[0].position, first);
    Time::SetTimeScale(1);
    RunSeconds(0.1);
    EXPECT_NE(ps->particleCount(), count);
}

TEST_F(ParticlesTest, WorldSpaceParticlesStayBehindWhenTheEmitterMoves) {
    struct Case {
        const char* space;
        Vector3 expected;
    };
    for (const Case& c : {Case{"World", {0, 0, 0}}, Case{"Local", {5, 0, 0}}}) {
        SCOPED_TRACE(c.space);
        // A single particle with no speed, emitted from a point, can move just because its emitter
        // does.
        ParticleSystem* ps =
            Make(std::string(R"("shape": "Point", "startSpeed": 0, "rateOverTime": 0,
                "startLifetime": 10, "bursts": [{"time": 0, "count": 1}],
                "simulationSpace": ")") +
                 c.space + "\"");
        engine.RunFrames(1);
        ASSERT_EQ(ps->particleCount(), 1);
        ps->transform().SetPosition({5, 0, 0});
        engine.RunFrames(1);
        // WorldPosition brings both spaces to the same terms: with the emitter moved to x 5, the
        // world-space particle is still at 0 and the local one has gone along to 5.
        Vector3 at = ps->WorldPosition(ps->particles()[0]);
        EXPECT_NEAR(at.x, c.expected.x, 1e-5);
        EXPECT_NEAR(at.z, c.expected.z, 1e-5);
        Destroy(&ps->entity());
        engine.RunFrames(1);
    }
}

TEST_F(ParticlesTest, ShapesPlaceParticlesWhereTheDesignerExpects) {
    // Ends in a comma so that the shape can be added behind it. With no speed, particles stay
    // where the shape put them, and both emitters stand at the origin, so positions can be
    // measured from zero.
    const char* common = R"("startSpeed": 0, "rateOverTime": 0, "startLifetime": 10,
        "bursts": [{"time": 0, "count": 50}], "maxParticles": 50, "radius": 2, )";
    ParticleSystem* ring = Make(std::string(common) + R"("shape": "Ring")");
    ParticleSystem* sphere = Make(std::string(common) + R"("shape": "Sphere")");
    engine.RunFrames(1);
    ASSERT_EQ(ring->particleCount(), 50);
    for (const auto& p : ring->particles()) {
        // Ring particles lie on the rim in the flat x-z plane, at distance 2, while those of the
        // sphere may be anywhere up to that radius.
        EXPECT_NEAR(std::hypot(p.position.x, p.position.z), 2, 1e-4);
        EXPECT_FLOAT_EQ(p.position.y, 0);
    }
    for (const auto& p : sphere->particles())
        EXPECT_LE(p.position.magnitude(), 2 + 1e-4);
}

TEST_F(ParticlesTest, ParticlesFadeFromStartToEndColourAndSize) {
    ParticleSystem* ps = Make(R"("rateOverTime": 0, "bursts": [{"time": 0, "count": 1}],
        "startLifetime": 1, "startSize": 2, "endSizeScale": 0, "startSpeed": 0,
        "startColor": [1, 0, 0, 1], "endColor": [0, 0, 1, 0])");
    engine.RunFrames(31);  // emitted on the first frame, then half a second old
    ASSERT_EQ(ps->particleCount(), 1);
    const Particle& p = ps->particles()[0];
    // Halfway through a one-second life, size has gone from 2 to 1 and red, blue and alpha have
    // each reached 0.5. A frame changes the size by about 0.033, more than the tolerance, so being
    // one frame off would fail here.
    EXPECT_NEAR(p.size, 1, 0.02);
    EXPECT_NEAR(p.color.r, 0.5, 0.02);
    EXPECT_NEAR(p.color.b, 0.5, 0.02);
    EXPECT_NEAR(p.color.a, 0.5, 0.02);
}

TEST_F(ParticlesTest, TheSameSeedGivesTheSameParticles) {
    auto positions = [&](uint64_t seed) {
        // Seeded before the emitter is made, so that whatever it draws from the shared generator
        // follows from the seed.
        Random::InitState(seed);
        ParticleSystem* ps = Make(R"("rateOverTime": 0, "bursts": [{"time": 0, "count": 8}],
            "startLifetime": [1, 2], "startSpeed": [1, 3], "shape": "Cone")");
        // Ten frames are well within the shortest lifetime of 1 second, so the whole burst of 8 is
        // still there, and the particles have moved at their random speeds.
        engine.RunFrames(10);
        std::vector<Vector3> out;
        for (const auto& p : ps->particles())
            out.push_back(p.position);
        Destroy(&ps->entity());
        engine.RunFrames(1);
        return out;
    };
    auto a = positions(7);
    EXPECT_EQ(a.size(), 8u);
    EXPECT_EQ(a, positions(7));
    // A different seed must give different positions; without this check, an emitter that ignored
    // the generator would pass as well.
    EXPECT_NE(a, positions(8));
}

TEST_F(ParticlesTest, BadDesignerValuesAreLoadErrors) {
    struct Case {
        const char* fields;
        const char* expect;
    };
    // The expected text includes the path to the faulty field, down to the list element as in
    // bursts[0].cnt, so a designer can find it. A range is written [min, max], and [3, 1] is
    // rejected rather than swapped.
    const Case cases[] = {
        {R"("startSpeed": [3, 1])", "startSpeed: range [3, 1] has its minimum above"},
        {R"("startLifetime": "long")", "startLifetime: expected a number or [min, max]"},
        {R"("shape": "Hexagon")", "'Hexagon'"},
        {R"("bursts": [{"time": 0, "cnt": 3}])", "bursts[0].cnt: unknown field"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fields);
        TemplateLibrary::Get().Define(
            "test/bad_emitter",
            Json::parse(std::string(R"({"components": [{"type": "ParticleSystem", )") + c.fields +
                        "}]}"));
        std::string error;
        EXPECT_EQ(TemplateLibrary::Get().Load("test/bad_emitter", error), nullptr);
        EXPECT_NE(error.find(c.expect), std::string::npos) << error;
    }
}

}  // namespace
