/*
 * Picks the camera the world is drawn through and registers four Camera fields under string names;
 * a tagged but disabled camera is passed over for the next tagged one.
 */
#include "platform/render/Camera.h"

Camera* Camera::main() {
    Engine* e = Engine::Current();
    if (!e) return nullptr;
    for (Entity* cam : e->FindGameObjectsWithTag("MainCamera"))
        if (auto* c = cam->GetComponent<Camera>(); c && c->isActiveAndEnabled()) return c;
    return e->FindObjectOfType<Camera>();
}

VC_REGISTER_COMPONENT(Camera) {
    return ComponentDef<Camera>("Camera")
        .Field("fieldOfView", &Camera::fieldOfView)
        .Field("nearClip", &Camera::nearClip)
        .Field("farClip", &Camera::farClip)
        .Field("backgroundColor", &Camera::backgroundColor);
}
