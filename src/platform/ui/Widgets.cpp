/*
 * Turns presses and value changes on widgets into calls of their bindings, and registers the
 * widgets' fields by name. A press enters through Button::Click, which checks that the button can
 * be used and then runs the bindings, followed by the callbacks that code added. The setters of
 * Toggle and Slider store the new value first and then pass it to each binding. All buttons share
 * a single watcher, held in a function-local static.
 */
#include "platform/ui/Widgets.h"

#include <algorithm>

#include "platform/ui/RectTransform.h"

namespace {
Button::Watcher& ButtonWatcher() {
    static Button::Watcher w;
    return w;
}
}  // namespace

void Button::Watch(Watcher watcher) {
    ButtonWatcher() = std::move(watcher);
}

bool Button::Click() {
    // A refused press returns before the counter moves, so clickCount tells only of presses that
    // were acted on.
    if (!interactable || !isActiveAndEnabled()) return false;
    ++clicks_;
    auto bindings = onClick;  // a handler may change the list
    auto fns = listeners;
    // A copy, so a handler that calls Watch cannot replace the function while it is in use; the
    // new watcher hears from the next press on.
    Watcher watcher = ButtonWatcher();
    // A binding is reported only if its Invoke returns true. Listeners return nothing, so they are
    // reported after each call.
    for (const auto& b : bindings)
        if (b.Invoke() && watcher) watcher(*this, b.op);
    for (const auto& f : fns) {
        f();
        if (watcher) watcher(*this, "listener");
    }
    return true;
}

void Toggle::SetIsOn(bool on) {
    // Setting the present value calls nobody, which also stops a handler that sets the same value
    // again from looping.
    if (isOn == on) return;
    isOn = on;
    OpArg a = on;
    for (const auto& b : onValueChanged)
        b.Invoke(&a);
}

void Slider::SetValueWithoutNotify(float v) {
    value = Mathf::Clamp(v, minValue, maxValue);
}

void Slider::SetValue(float v) {
    // Clamping comes before the comparison: in a range of 0 to 1 with value 1, SetValue(3) becomes
    // 1 and no binding runs.
    float nv = Mathf::Clamp(v, minValue, maxValue);
    if (nv == value) return;
    value = nv;
    OpArg a = nv;
    for (const auto& b : onValueChanged)
        b.Invoke(&a);
}

VC_REGISTER_COMPONENT(Text) {
    return ComponentDef<Text>("Text")
        .Field("text", &Text::text)
        .Field("color", &Text::color)
        .Field("fontSize", &Text::fontSize)
        .Field("alignment", &Text::alignment)
        .Field("stacks", &Text::stacks);
}

VC_REGISTER_COMPONENT(Image) {
    return ComponentDef<Image>("Image")
        .Field("sprite", &Image::sprite)
        .Field("color", &Image::color)
        .Field("fillAmount", &Image::fillAmount)
        .Field("raycastTarget", &Image::raycastTarget);
}

VC_REGISTER_COMPONENT(Button) {
    return ComponentDef<Button>("Button")
        .Field("interactable", &Button::interactable)
        .Field("confirmKey", &Button::confirmKey)
        .Field("backKey", &Button::backKey)
        .Field("onClick", &Button::onClick);
}

VC_REGISTER_COMPONENT(Toggle) {
    return ComponentDef<Toggle>("Toggle")
        .Field("isOn", &Toggle::isOn)
        .Field("interactable", &Toggle::interactable)
        .Field("onValueChanged", &Toggle::onValueChanged);
}

VC_REGISTER_COMPONENT(Slider) {
    return ComponentDef<Slider>("Slider")
        .Field("minValue", &Slider::minValue)
        .Field("maxValue", &Slider::maxValue)
        .Field("value", &Slider::value)
        .Field("interactable", &Slider::interactable)
        .Field("fillColor", &Slider::fillColor)
        .Field("onValueChanged", &Slider::onValueChanged);
}
