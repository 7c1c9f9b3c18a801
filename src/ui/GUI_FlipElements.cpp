#include "ui/GUI_FlipElements.h"

#include <cmath>

#include "platform/ui/RectTransform.h"

void GUI_FlipElements::DoFlipX(bool inverse) {
    // Children listed in flipBack are mirrored once more and so read normally inside a
    // mirrored parent.
    for (const auto* list : {&flip, &flipBack})
        for (const auto& r : *list) {
            if (!r) continue;
            float& x = r->transform().localScale.x;
            x = inverse ? -std::fabs(x) : std::fabs(x);
        }
}

VC_REGISTER_COMPONENT(GUI_FlipElements) {
    return ComponentDef<GUI_FlipElements>("GUI_FlipElements")
        .Field("flip", &GUI_FlipElements::flip)
        .Field("flipBack", &GUI_FlipElements::flipBack)
        .Op("DoFlipX", &GUI_FlipElements::DoFlipX);
}
