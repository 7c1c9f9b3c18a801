#pragma once
// Where the widgets that follow things in the world land on the screen. Each one's widgets
// (a bar with its name and number) move as one and stay inside the play area; a label whose
// text `stacks` (a damage number) then moves out of the way of the bars and of older numbers,
// above them if it can, else beside or below them.

#include <unordered_map>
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

// How far each stacking label was moved last time, by the entity it moves with.
using HeldPlaces = std::unordered_map<const Entity*, Vector2>;

// Every world-space widget in front of the camera, far ones first. With `held`, labels keep
// last frame's places while those stay clear, and `held` is brought up to date.
std::vector<WorldLabel> LayoutWorldLabels(const Engine& engine, const WorldView& view,
                                          FontAtlas& font, HeldPlaces* held = nullptr);
