/*
 * Registers the test enemy, so that JSON templates can create it by type name and set its
 * clearDelay.
 */
#include "support/RunFixture.h"

VC_REGISTER_COMPONENT(FixtureEnemy) {
    return ComponentDef<FixtureEnemy>("Test_FixtureEnemy")
        .Field("clearDelay", &FixtureEnemy::clearDelay);
}
