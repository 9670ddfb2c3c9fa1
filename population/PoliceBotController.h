// A police officer, taken from PoliceBotPool by the wanted level. It runs at the player along the
// navigation mesh every frame and, once within its attack distance of a player on foot, stops and
// attacks on its type's cadence (only the cop deals damage: 10 a blow). It stops short of a car the
// player drives, is hit, dances and dies like a pedestrian (four hits, one sniper shot, a fast car),
// but never flees and never revives by itself: a dead officer lies where it fell until the chase
// ends, when PoliceManager returns every officer to the pool and resets it.
//
// Each enabling after the first (the pool's) holds the agent off for 0.5 s: a fresh officer stands
// where it was put before it sets off. The ragdoll is every collider and rigid body under `rig`,
// with a HitBox on each collider from the first frame; while alive the bodies are kinematic and
// follow the animation.
//
// Animation parameters (a contract with assets/animation/Police.json): "GetHit", "Hit" and
// "DanceTrigger" (triggers).
#pragma once

#include <vector>

#include "platform/Math.h"
#include "platform/Registry.h"
#include "platform/Scene.h"
#include "population/IPoliceBot.h"
#include "population/RagdollParts.h"
#include "population/PoliceType.h"

namespace sb {

class Animator;
class Collider;
class HitBox;
class NavMeshAgent;
class NavMeshObstacle;
class Rigidbody;

class PoliceBotController : public Component, public IPoliceBot {
public:
    static constexpr int kHealth = 4;
    static constexpr float kDanceSeconds = 4.7f;
    static constexpr float kSetOffSeconds = 0.5f;  // after an enabling, before the agent runs
    static constexpr int kCopDamage = 10;
    static constexpr float kCarStoppingDistance = 3;
    // Officers within this of the player on foot make for places of their own round the player
    // (SlotOffset), so a crowd of them closes in from all sides instead of circling one point.
    static constexpr float kSlotRange = 4;

    Ref<GameObject> rig;                        // root of the ragdoll bones
    Ref<Animator> animator;
    std::vector<Ref<Collider>> ragdoColliders;  // every collider under `rig`, from the first frame
    std::vector<Ref<Rigidbody>> rbs;            // every rigid body under `rig`, from the first frame
    Ref<NavMeshAgent> agent;
    int health = kHealth;
    bool isDead = false;
    Ref<Rigidbody> spine;                       // the torso's body (the death throw moves the whole body)
    bool isDancing = false;
    int currentWaypoint = 0;                    // officers have no waypoints
    PoliceType policeType = PoliceType::Cop;
    Ref<GameObject> moneyPack;                  // a hidden child, shown where the officer dies
    float attackDistance = 0;                   // metres, from the type at the first frame
    float hitTime = 0;                          // seconds to the next attack; the first comes at once
    float canHitTime = 0;                       // seconds between attacks, from the type
    int openNum = 0;                            // how many times the officer has been enabled
    Ref<NavMeshObstacle> obstacle;              // on while alive
    int chaseSlot = 0;                          // its place round the player, given by the wanted level

    // Where slot `slot` lies from the player: rings of 8, 12 and 16 places at 1.2, 2.2 and 3.2 m.
    static Vector3 SlotOffset(int slot);

    void SetThis();
    void invokeTest();
    void GetRagdollColliders();
    void AttackToPlayer(PoliceType policeTypee);
    void Dance();
    void TakeHitAnim();
    void CheckisDead(HitBox* hitBox) override;
    void CarDead(GameObject* car) override;
    void Dead(float speed);  // `speed` is not used
    // Whole again, in the pool (inactive): ragdoll off, health and money pack back.
    void Reset();
    void RagdollOn();
    void RagdollOff();

    Routine ResetDance();

    bool IsDead() const override { return isDead; }
    bool IsDancing() const override { return isDancing; }
    int Health() const override { return health; }
    void SetHealth(int value) override { health = value; }

    void OnEnable() override;
    void OnDisable() override;
    void Start() override;
    void Update() override;

private:
    void ShowMoneyPack(bool shown);

    // Bones and the money pack as they were at the first frame, to put a body together again.
    std::vector<BonePose> _bindPose;
    BonePose _moneyPackPose;
    float _stoppingDistance = 0;  // the agent's own, for a player on foot
};

void RegisterPoliceBotControllerTypes();

}  // namespace sb
