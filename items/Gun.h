// Firing and reloading a firearm, on its held object beside ItemSettings, WeaponStats and
// FirstPersonAim. Shots are hitscan: the gun casts nothing itself but takes what the camera's
// centre-of-view probe last hit. It fills the weapon panel every frame, fires while the trigger is
// pulled (the fire input, or with automaticFire a damageable target under the crosshair), reloads by
// itself when the magazine is empty, and drives the model's "state": 0 idle, 1 fire, 2 reload,
// 3 walk, 4 walk while aiming.
#pragma once

#include <vector>

#include "items/ItemObject.h"
#include "platform/Animation.h"
#include "platform/Presentation.h"
#include "platform/Scene.h"
#include "player/PlayerEvents.h"

namespace sb {

class FirstPersonAim;
class ItemManager;
class TrailFaide;
class WeaponStats;

class Gun : public Component {
public:
    static constexpr int kTrailPoolSize = 3;
    static constexpr float kTrailLength = 30;  // metres ahead of the item manager
    static constexpr float kLandingHold = 0.2f;  // seconds after a landing before the aimed walk shows

    Ref<Animator> gunAnimator;
    Ref<ItemManager> _itemManager;
    Ref<FirstPersonAim> _firstPersonAim;
    Ref<WeaponStats> weaponStats;
    Ref<ParticleSystem> MuzzleFlash;
    bool reload = false;
    Ref<WeaponObject> _weaponItem;
    Ref<ParticleSystem> _bulletImpact;  // this gun's copy of the weapon's impact effect
    Vector3 trailEnd;
    int TrailCycle = 0;  // the next trail line to use
    std::vector<Ref<LineRenderer>> lineRenderers;
    std::vector<Ref<TrailFaide>> trailsFade;
    bool _autoFire = false;
    float _landTimer = 0;  // below 0: more than kLandingHold since the last landing

    // Starts a reload: not while one runs, with a full magazine or with an empty reserve.
    void ReloadWeapon();

    void Awake() override;
    void Start() override;
    void OnEnable() override;
    void Update() override;

private:
    void UpdateHud();
    void Firing(float dt);
    void Shoot();
    // The shot's hook: everything a shot does outside the gun. The bullet trail from the muzzle, the
    // muzzle flash, the impact effect where the probe's ray last hit, and the damage to what the probe
    // reports (a damageable target and a person's hit box, both if both are there).
    void ApplyShotToWorld();
    void BulletTrail();
    void ReloadTimer(float dt);
    void Animation();

    Subscriptions _subscriptions;
};

}  // namespace sb
