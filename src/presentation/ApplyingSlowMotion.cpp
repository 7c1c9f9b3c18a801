/*
 * Hands the freeze duration, the time scale and the delay to SlowMotion::Request once, when the
 * component starts, and registers the component's fields so that they can be set by name.
 */
#include "presentation/ApplyingSlowMotion.h"

#include "platform/fx/Effects.h"

void ApplyingSlowMotion::Start() {
    SlowMotion::Request(desiredFreezeDuration, desiredTimeScale, delay);
}

VC_REGISTER_COMPONENT(ApplyingSlowMotion) {
    return ComponentDef<ApplyingSlowMotion>("ApplyingSlowMotion")
        .Field("identifier", &ApplyingSlowMotion::identifier)
        .Field("delay", &ApplyingSlowMotion::delay)
        .Field("desiredFreezeDuration", &ApplyingSlowMotion::desiredFreezeDuration)
        .Field("desiredTimeScale", &ApplyingSlowMotion::desiredTimeScale)
        .Field("desiredEndTimeScale", &ApplyingSlowMotion::desiredEndTimeScale)
        .Field("callback", &ApplyingSlowMotion::callback);
}
