/*
 * Feeds JSON templates to the shared TemplateLibrary and checks what becomes of their physics
 * fields. One test instantiates well-formed templates and reads values back from the finished
 * components. The other shows where bad data surfaces: a malformed field makes Load return null
 * with an error text, while a well-formed field holding an impossible shape loads and is reported
 * in the log instead.
 */
#include "PhysicsFixture.h"

namespace {

using PhysicsTemplates = PhysicsTest;

TEST_F(PhysicsTemplates, DesignerFieldsReachTheComponents) {
    TemplateLibrary::Get().Define("test/physics_shot", Json::parse(R"({
        "name": "Shot", "layer": 11,
        "components": [
            {"type": "Rigidbody", "mass": 0.5, "drag": 0.1, "useGravity": false,
             "constraints": ["FreezeRotation", "FreezePositionY"]},
            {"type": "SphereCollider", "radius": 0.2, "center": [0, 0.5, 0]}
        ],
        "children": [{"name": "Sense", "components": [
            {"type": "BoxCollider", "size": [1, 2, 1], "isTrigger": true}]}]
    })"));
    Entity* e = Instantiate("test/physics_shot", {1, 0, 2});
    ASSERT_NE(e, nullptr);
    auto* rb = e->GetComponent<Rigidbody>();
    EXPECT_FLOAT_EQ(rb->mass, 0.5f);
    EXPECT_FALSE(rb->useGravity);
    // The JSON list of names is combined into one set of flags, so both constraints must be
    // present and no others.
    EXPECT_EQ(rb->constraints,
              RigidbodyConstraints::FreezeRotation | RigidbodyConstraints::FreezePositionY);
    auto* sphere = e->GetComponent<SphereCollider>();
    EXPECT_FLOAT_EQ(sphere->radius, 0.2f);
    // The entity stands at y 0, so the sphere's lowest point is its center height less its radius:
    // 0.5 - 0.2 = 0.3.
    EXPECT_FLOAT_EQ(sphere->bounds().min.y, 0.3f);
    auto* sense = e->transform().Find("Sense")->entity().GetComponent<BoxCollider>();
    EXPECT_TRUE(sense->isTrigger);
    EXPECT_EQ(sense->size, (Vector3{1, 2, 1}));
    // The child has no Rigidbody of its own; its collider must belong to the body on its parent.
    EXPECT_EQ(sense->attachedRigidbody(), rb);

    TemplateLibrary::Get().Define("test/physics_2d", Json::parse(R"({
        "components": [
            {"type": "Rigidbody2D", "bodyType": "Kinematic", "gravityScale": 0},
            {"type": "CapsuleCollider2D", "size": [1, 2], "direction": "Horizontal"},
            {"type": "CharacterController", "radius": 0.3, "height": 1.8, "center": [0, 0.9, 0]}
        ]})"));
    Entity* f = Instantiate("test/physics_2d");
    ASSERT_NE(f, nullptr);
    EXPECT_TRUE(f->GetComponent<Rigidbody2D>()->isKinematic());
    EXPECT_EQ(f->GetComponent<CapsuleCollider2D>()->direction, CapsuleDirection2D::Horizontal);
    EXPECT_FLOAT_EQ(f->GetComponent<CharacterController>()->center.y, 0.9f);
}

TEST_F(PhysicsTemplates, BadPhysicsDataIsALoadErrorOrALoggedError) {
    struct Case {
        const char* json;
        const char* expect;
    };
    const Case cases[] = {
        {R"({"components": [{"type": "BoxCollider", "sise": [1, 1, 1]}]})", "sise: unknown field"},
        {R"({"components": [{"type": "BoxCollider", "size": [1, 1]}]})", "size"},
        {R"({"components": [{"type": "Rigidbody", "constraints": ["FreezeSpin"]}]})",
         "unknown constraint 'FreezeSpin'"},
        {R"({"components": [{"type": "Rigidbody", "constraints": 1}]})", "out of range"},
        {R"({"components": [{"type": "Rigidbody2D", "bodyType": "Floaty"}]})", "'Floaty'"},
    };
    // Each pass defines the same name again, so Load must work from the newest definition and not
    // from the one before it.
    for (const auto& c : cases) {
        TemplateLibrary::Get().Define("test/physics_bad", Json::parse(c.json));
        std::string err;
        EXPECT_EQ(TemplateLibrary::Get().Load("test/physics_bad", err), nullptr) << c.json;
        EXPECT_NE(err.find(c.expect), std::string::npos) << err;
    }
    // A shape that cannot exist loads, but says so once it is built.
    TemplateLibrary::Get().Define("test/physics_flat",
                                  Json::parse(R"({"name": "Flat", "components": [
                                      {"type": "BoxCollider", "size": [1, 0, 0]}]})"));
    // The capture starts before the instance is made, so the error is caught whether it is logged
    // at creation or during the step.
    ScopedLogCapture log;
    Instantiate("test/physics_flat");
    Steps(1);
    EXPECT_TRUE(log->Contains(LogLevel::Error, "BoxCollider on 'Flat'"));
    // Layers outside the matrix are refused.
    Physics::IgnoreLayerCollision(3, 32);
    // Layer 3 is valid and 32 is one past the last, so a single bad argument is enough for the
    // refusal.
    EXPECT_TRUE(log->Contains(LogLevel::Error, "0..31"));
}

}  // namespace
