// The coins that fly to the money counter when money is earned, with the cash sound. The copies are
// made once, at creation, from one coin image, and reused by every play. Scene singleton: a second
// pool destroys its own object at creation.
#pragma once

#include <vector>

#include "platform/Audio.h"
#include "platform/Registry.h"
#include "platform/Routine.h"
#include "platform/Scene.h"

namespace sb {

class MoneyPool : public Component {
public:
    static inline MoneyPool* I = nullptr;
    static constexpr float kLaunchInterval = 0.1f;  // between two coins
    static constexpr float kFlightSeconds = 0.4f;
    static constexpr float kGrowSeconds = 0.2f;
    static constexpr float kRestScale = 0.5f;

    Ref<GameObject> moneyImage;  // the coin the copies are made from; where they start
    int value = 10;              // how many copies
    Ref<GameObject> endPoint;    // at the money counter, where they fly to
    std::vector<Ref<GameObject>> moneyList;
    Vector3 startPos;            // the coin's local position, to which the copies return
    Ref<AudioSource> audioSource;

    // Plays the sound at once and launches the coins one by one; as soon as the last has been
    // launched every copy is hidden and put back, so only the early ones reach the counter.
    void EffectPlay();

    void Awake() override;
    void OnDestroy() override;

private:
    Routine Launch();
};

void RegisterMoneyPoolTypes();

}  // namespace sb
