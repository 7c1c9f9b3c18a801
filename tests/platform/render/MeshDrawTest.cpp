// Meshes on the offscreen GL driver: capsules of any proportions share one mesh and one draw,
// yet each is as tall as it says; a shape's few far copies join its near ones' draw, while
// many keep their coarse mesh.

#include <gtest/gtest.h>

#include <array>
#include <cmath>

#include "platform/render/Camera.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/Renderer.h"
#include "support/WindowGame.h"

namespace {

class MeshDrawTest : public OffscreenDrawing {
protected:
    void SetUp() override {
        OffscreenDrawing::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        // Ten units back, looking along +z.
        Entity* cam = engine.CreateEntity("Camera");
        cam->transform().localPosition = {0, 0, -kDistance};
        cam->AddComponent<Camera>();
    }

    MeshRenderer* Mesh(MeshShape shape, Vector3 at, Vector3 size) {
        Entity* e = engine.CreateEntity("Mesh");
        e->transform().localPosition = at;
        auto* m = e->AddComponent<MeshRenderer>();
        m->mesh = shape;
        m->size = size;
        m->material.color = {0.9f, 0.2f, 0.2f, 1};
        m->castShadow = false;  // no shadow pass: the draws counted are the meshes'
        return m;
    }
    // Whether anything is drawn where the world point (on the plane z = 0) shows.
    bool DrawnAt(float x, float y) const {
        const float perUnit = float(h) / 2 / std::tan(30 * kPi / 180) / kDistance;
        const int px = int(std::lround(float(w) / 2 + x * perUnit));
        const int py = int(std::lround(float(h) / 2 + y * perUnit));
        const auto [r, g, b] = At(px, py);
        return r > b + 20;  // the background is dark blue, the meshes red
    }

    static constexpr float kDistance = 10;
};

}  // namespace

TEST_F(MeshDrawTest, CapsulesOfAnyProportionsAreOneDrawAndEachKeepsItsHeight) {
    Mesh(MeshShape::Capsule, {-1.5f, 0, 0}, {1, 2, 1});
    Mesh(MeshShape::Capsule, {1.5f, 0, 0}, {1, 4, 1});
    Mesh(MeshShape::Capsule, {0, -3, 0}, {0.6f, 1.3f, 0.6f});
    Frame();
    EXPECT_EQ(renderer->stats().drawCalls, 1);
    EXPECT_TRUE(DrawnAt(-1.5f, 0.8f));
    EXPECT_FALSE(DrawnAt(-1.5f, 1.4f)) << "the short one ends at 1";
    EXPECT_TRUE(DrawnAt(1.5f, 1.4f));
    EXPECT_TRUE(DrawnAt(1.5f, -1.8f));
    EXPECT_FALSE(DrawnAt(1.5f, 2.4f)) << "the tall one ends at 2";
    EXPECT_TRUE(DrawnAt(0, -3.5f));
    EXPECT_FALSE(DrawnAt(0, -2.1f)) << "the squat one ends at -2.35";
}

TEST_F(MeshDrawTest, AFewFarCopiesJoinTheNearOnesDrawAndManyKeepTheirCoarseMesh) {
    struct Case {
        const char* what;
        int far;
        int drawCalls;
    };
    // A far sphere drawn fine costs its fine mesh's extra vertices (some four hundred).
    const Case cases[] = {{"two far", 2, 1}, {"forty far", 40, 2}};
    for (const Case& c : cases) {
        Mesh(MeshShape::Sphere, {0, 0, 0}, {2, 2, 2});
        for (int i = 0; i < c.far; ++i)
            Mesh(MeshShape::Sphere, {-3 + 0.15f * float(i), 3, 0}, {0.1f, 0.1f, 0.1f});
        Frame();
        EXPECT_EQ(renderer->stats().drawCalls, c.drawCalls) << c.what;
        EXPECT_EQ(renderer->stats().meshes, 1 + c.far) << c.what;
        for (MeshRenderer* m : engine.FindObjectsOfType<MeshRenderer>())
            engine.Destroy(&m->entity());
        engine.Frame(1.0f / 60);
    }
}
