// Every vibration pulse follows the player's setting, whoever asks for it. Installed while the
// program starts, like the component registrations, so no entry point can forget it.

#include "core/AppManager.h"
#include "platform/fx/Effects.h"

namespace {

[[maybe_unused]] const bool kFollowsSetting = [] {
    Vibration::SetEnabledProvider([] { return AppManager::isVibrationOn; });
    return true;
}();

}  // namespace
