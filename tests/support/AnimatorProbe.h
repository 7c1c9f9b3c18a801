#pragma once

#include <string_view>

#include "platform/anim/Animator.h"

// Whether any layer of the animator is playing the state: a hit, a tell and a death each play
// on a layer of their own in most figures.
inline bool PlaysState(Animator& animator, std::string_view state) {
    for (int layer = 0; layer < animator.layerCount(); ++layer)
        if (animator.GetCurrentAnimatorStateInfo(layer).IsName(state)) return true;
    return false;
}
