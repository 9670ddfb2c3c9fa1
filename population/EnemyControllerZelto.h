// A pedestrian of the city: stands or walks its waypoint loop, flinches and runs away when hit,
// dances for a dance bomb, and dies of four hits, one sniper shot or a fast car. A dead pedestrian
// falls as a ragdoll, drops its money pack and comes back to life at its starting place 60 s later;
// one that fled for 70 s is put back there too. Nothing is spawned or destroyed: each one recycles
// itself.
//
// The ragdoll is every collider and rigid body under `rig` (the bones); each collider gets a HitBox
// at the first frame, through which every weapon, the dance bomb and the cars reach the pedestrian.
// While alive the bodies are kinematic and follow the animated bones.
//
// Animation parameters (a contract with the controllers in assets/animation/Pedestrian*.json):
// "Hit", "FakeHit" and "DanceTrigger" (triggers), "FakeHitRun" and "OnFrontCharacter" (bools).
#pragma once

#include <string>
#include <vector>

#include "platform/Math.h"
#include "platform/Registry.h"
#include "platform/Scene.h"
#include "population/AiType.h"
#include "population/RagdollParts.h"

namespace sb {

class Animator;
class Collider;
class HitBox;
class NavMeshAgent;
class Rigidbody;

class EnemyControllerZelto : public Component {
public:
    static constexpr int kHealth = 4;
    static constexpr int kSniperRifleIndex = 6;  // the held item that kills with one hit
    static constexpr float kFleeLookAhead = 2.5f;  // metres ahead of its facing, every frame
    static constexpr float kFleeSpeed = 1.5f;
    static constexpr float kWalkSpeed = 0.5f;     // after a revival, and when the player walks away
    static constexpr float kFleeResetSeconds = 70;
    static constexpr float kReviveSeconds = 60;
    static constexpr float kDanceSeconds = 4.7f;
    static constexpr float kFakeHitSeconds = 1.1f;
    static constexpr float kStartMovingSeconds = 2;

    Ref<GameObject> rig;                     // root of the ragdoll bones
    Ref<Animator> animator;
    Ref<Component> questKill;                // an IQuestKill, set by a kill quest on its targets
    std::vector<Ref<Collider>> ragdoColliders;  // every collider under `rig`, from the first frame
    std::vector<Ref<Rigidbody>> rbs;            // every rigid body under `rig`, from the first frame
    Ref<NavMeshAgent> agent;
    std::vector<Ref<GameObject>> waypoints;  // the patrol loop, in index order
    int health = kHealth;
    Ref<Rigidbody> spine;                    // the torso's body (the death throw moves the whole body)
    int currentWaypoint = 0;
    Ref<GameObject> moneyPack;               // a hidden child while alive (its IMoneyPack is told of revivals)
    AiType aiType = AiType::Idle;
    bool isWoman = false;                    // the women's voice clips
    bool isDead = false;
    bool isHit = false;                      // set by every damage call; flees while set
    bool isDancing = false;
    Vector3 startPos;                        // where it stood at its first frame
    bool questSlap = false;                  // the slap quest's target ignores ordinary damage
    std::string lastAnimationKey;            // "Hit" or "DanceTrigger", the last started by a hit or a dance
    float resetTime = 0;                     // seconds spent fleeing

    void SetThis();
    void Dance();
    void BotFakeHit();
    void TakeHitAnim();
    // After damage; `hitBox` is the one struck (not used further).
    void CheckisDead(HitBox* hitBox);
    // Run over; `car` stands for the hitting vehicle (the player's object).
    void CarDead(GameObject* car);
    void Dead(float speed);  // `speed` is not used
    void MoveBetweenWaypoints();
    void SetDestinationToWaypoint();
    void RagdollOn();
    void RagdollOff();
    void GetRagdollColliders();
    // Revival: back at startPos, calm, whole.
    void Reset();

    // Timed sequences.
    Routine ResetDance();
    Routine ResetFakeHit();
    Routine StartMoving();
    Routine ResetThis();

    void Start() override;
    void Update() override;

private:
    void ShowMoneyPack(bool shown);
    void AttachMoneyPack();
    void DetachMoneyPack();

    // Bones and the money pack as they were at the first frame, to put a body together again.
    std::vector<BonePose> _bindPose;
    BonePose _moneyPackPose;
};

void RegisterEnemyControllerZeltoTypes();

}  // namespace sb
