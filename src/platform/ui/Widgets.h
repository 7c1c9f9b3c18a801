#pragma once
// User interface widgets as data: headless they are plain components; the window renders
// them and feeds pointer input to them.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/Api.h"

class Text : public Component {
public:
    std::string text;
    Color color = Color::white();
    int fontSize = 24;
    enum class Align { Left, Center, Right } alignment = Align::Center;
    // In the world: moves out of the way of bars and of newer such labels (damage numbers).
    bool stacks = false;
};
VC_ENUM_NAMES(Text::Align, "Left", "Center", "Right");

// A picture that arrived at run time (a profile picture): RGBA rows from the top.
struct ImagePixels {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgba;
};

class Image : public Component {
public:
    SpriteRef sprite;
    Color color = Color::white();
    float fillAmount = 1;       // 0..1, for bars
    bool raycastTarget = true;  // false: drawn only, presses go through it
    // Shown instead of the sprite when set; not saved with the scene.
    std::shared_ptr<const ImagePixels> pixels;
};

// Listeners are designer bindings plus callbacks that code adds. `confirmKey` and `backKey`
// let Enter/Space (a gamepad's A) and Escape (its start or back) press it while it is the
// topmost such button a finger could reach.
class Button : public Component {
public:
    bool interactable = true;
    bool confirmKey = false;
    bool backKey = false;
    std::vector<OpBinding> onClick;
    std::vector<std::function<void()>> listeners;

    // A press, as from a finger: ignored while not interactable or not shown.
    bool Click();
    void AddListener(std::function<void()> fn) { listeners.push_back(std::move(fn)); }
    void RemoveAllListeners() { listeners.clear(); }
    int clickCount() const { return clicks_; }

    // Told of each operation a press runs: a binding's op name, or "listener" for a callback
    // that code added. For tests and diagnostics; one watcher at a time, none by default.
    using Watcher = std::function<void(const Button&, const std::string& op)>;
    static void Watch(Watcher watcher);

private:
    int clicks_ = 0;
};

class Toggle : public Component {
public:
    bool isOn = false;
    bool interactable = true;
    std::vector<OpBinding> onValueChanged;  // called with the new value
    void SetIsOnWithoutNotify(bool on) { isOn = on; }
    void SetIsOn(bool on);
    bool Click() {  // a press flips it
        if (!interactable || !isActiveAndEnabled()) return false;
        SetIsOn(!isOn);
        return true;
    }
};

class Slider : public Component {
public:
    float minValue = 0;
    float maxValue = 1;
    float value = 0;
    bool interactable = true;
    Color fillColor{0.36f, 0.8f, 0.42f, 1};  // the filled part of the bar
    std::vector<OpBinding> onValueChanged;   // called with the new value
    void SetValueWithoutNotify(float v);
    void SetValue(float v);
};

// The scroll list lives in its own file; widgets that include this header see it too.
#include "platform/ui/ScrollList.h"
