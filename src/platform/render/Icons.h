#pragma once
// Icons are small designer assets (assets/icons/NAME.json) drawn from a shape, a colour and a
// glyph of the UI font: {"shape": "Circle", "color": "#e05a3a", "glyph": "\u2694",
// "glyphColor": "#ffffff"}, or a small picture of parts (tools/gen_icons.py draws them). An icon
// without a readable file shows the image's colour with the first letter of the icon's name.

#include <string>
#include <vector>

#include "platform/engine/Math.h"

struct IconStyle {
    // A vignette fills the image's whole rectangle (a screen flash at the edges).
    enum class Shape {
        Rounded,
        Circle,
        Square,
        Diamond,
        Vignette,
        Triangle,
        Ring
    } shape = Shape::Rounded;
    Color color = Color::white();
    bool hasColor = false;  // false: the image's own colour
    // Drawn over the shape, in order: shapes placed in the icon's square (0..1, y up), so an
    // icon can be a small picture ({"parts": [{"shape": "Circle", "color": "#fff",
    // "rect": [0.2, 0.5, 0.3, 0.3]}]}). A part may be turned about its centre ("angle", degrees
    // anticlockwise); a triangle points up before it is turned, a ring's "thickness" is a share
    // of the icon's side.
    struct Part {
        Shape shape = Shape::Rounded;
        Color color = Color::white();
        float x = 0, y = 0, w = 1, h = 1;
        float angle = 0;
        float thickness = 0.1f;
    };
    std::vector<Part> parts;
    bool plain = false;  // "shape": "None": only the parts are drawn
    std::string glyph;
    Color glyphColor = Color::white();
    bool hasGlyphColor = false;  // false: dark on a light shape, white on a dark one
};

// By sprite id ("icons/skill_heal"); read once, then kept. A broken file is reported once.
const IconStyle& IconFor(const std::string& spriteId);
