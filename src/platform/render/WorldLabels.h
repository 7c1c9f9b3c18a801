#pragma once
// Where the widgets that follow things in the world land on the screen. Each one's widgets
// (a bar with its name and number) move as one and stay inside the play area; a label whose
// text `stacks` (a damage number) then moves out of the way of the bars and of newer numbers,
// above them if it can, else beside or below them.

#include <vector>

#include "platform/render/Camera.h"
#include "platform/render/RenderMath.h"
#include "platform/ui/RectTransform.h"

class Engine;
class Entity;
class FontAtlas;

struct WorldView {
    Mat4 viewProj, view;
    float fovY = 60;
    float width = 0, height = 0;  // window pixels
    Camera::ScreenBox area;       // empty: the whole window
};

struct WorldLabel {
    Entity* entity = nullptr;
    Rect rect;             // window pixels, y up, where it is drawn
    float perPoint = 0;    // pixels per font point
    float textPixels = 0;  // a text's line height
    float depth = 0;
};

// Every world-space widget in front of the camera, far ones first.
std::vector<WorldLabel> LayoutWorldLabels(const Engine& engine, const WorldView& view,
                                          FontAtlas& font);
