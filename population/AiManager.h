// A periodic respawn pass over spawned enemies. In this game it has no effect: nothing fills
// spawnedEnemies, the pass changes nothing, and pedestrians revive through their own 60 s timer.
#pragma once

#include <vector>

#include "platform/Registry.h"
#include "platform/Scene.h"
#include "population/AiType.h"

namespace sb {

class AiManager : public Component {
public:
    Ref<GameObject> regularEnemyTemplate;
    Ref<GameObject> policeEnemyTemplate;
    std::vector<Ref<GameObject>> spawnPoints;
    std::vector<Ref<GameObject>> spawnedEnemies;
    float respawnTime = 130;  // seconds between passes

    Routine CheckAndRespawnEnemies();
    void RespawnDeadEnemies();
    // The regular template, whatever the type.
    GameObject* GetEnemyTemplateByType(AiType enemyType) const;
    // A uniformly random spawn point, or nullptr when there is none.
    GameObject* GetRandomSpawnPoint() const;

    void Start() override;
};

void RegisterAiManagerTypes();

}  // namespace sb
