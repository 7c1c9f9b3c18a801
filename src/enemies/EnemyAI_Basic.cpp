#include "enemies/EnemyAI_Basic.h"

VC_REGISTER_COMPONENT(EnemyAI_Basic) {
    return ComponentDef<EnemyAI_Basic>("EnemyAI_Basic")
        .Field("enemyType", &EnemyAI_Basic::enemyType)
        .Field("expWorth", &EnemyAI_Basic::expWorth)
        .Field("goldWorth", &EnemyAI_Basic::goldWorth)
        .Field("idleDuration", &EnemyAI_Basic::idleDuration)
        .Field("randomStartIdleTime", &EnemyAI_Basic::randomStartIdleTime);
}
