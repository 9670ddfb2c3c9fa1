#include "population/AiManager.h"

#include "platform/Random.h"

namespace sb {

void AiManager::Start() { StartRoutine(CheckAndRespawnEnemies()); }

Routine AiManager::CheckAndRespawnEnemies() {
    for (;;) {
        co_await WaitForSeconds(respawnTime);
        RespawnDeadEnemies();
    }
}

// Every spawned enemy is left as it is: a dead pedestrian comes back through its own timer, and
// nothing fills the list in this game.
void AiManager::RespawnDeadEnemies() {}

GameObject* AiManager::GetEnemyTemplateByType(AiType /*enemyType*/) const { return regularEnemyTemplate.Get(); }

GameObject* AiManager::GetRandomSpawnPoint() const {
    if (spawnPoints.empty()) return nullptr;
    return spawnPoints[static_cast<size_t>(Random::Range(0, static_cast<int>(spawnPoints.size())))].Get();
}

void RegisterAiManagerTypes() {
    Registry::Get()
        .Component<AiManager>("AiManager")
        .Field("regularEnemyTemplate", &AiManager::regularEnemyTemplate)
        .Field("policeEnemyTemplate", &AiManager::policeEnemyTemplate)
        .Field("spawnPoints", &AiManager::spawnPoints)
        .Field("spawnedEnemies", &AiManager::spawnedEnemies)
        .Field("respawnTime", &AiManager::respawnTime)
        .Operation("RespawnDeadEnemies", &AiManager::RespawnDeadEnemies);
}

}  // namespace sb
