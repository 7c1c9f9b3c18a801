#pragma once
// A perspective camera. The one on the entity tagged "MainCamera" draws the world; camera
// shake adds its offset when drawing, so game code keeps placing the camera itself.

#include "platform/engine/Api.h"

class Camera : public Component {
public:
    float fieldOfView = 60;  // vertical, degrees
    float nearClip = 0.3f;
    float farClip = 200;
    Color backgroundColor{0.12f, 0.14f, 0.18f, 1};

    static Camera* main();  // the enabled camera tagged "MainCamera", or any enabled camera
};
