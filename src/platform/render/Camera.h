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
    // The part of the screen the world is seen through (window pixels, y up): labels that
    // follow things in the world are kept inside it. Empty: the whole screen.
    struct ScreenBox {
        float left = 0, right = 0, bottom = 0, top = 0;
    };
    ScreenBox playArea;

    static Camera* main();  // the enabled camera tagged "MainCamera", or any enabled camera
};
