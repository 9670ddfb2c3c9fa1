/*
 * Runs a held firearm from trigger to hit and through its reloads. Each Update refreshes the
 * panel, then runs Firing, ReloadTimer and Animation in that order, so a reload begun by an empty
 * magazine already loses a frame's time in the same Update. Impact and damage come from the
 * camera's ray probe, not from a ray of the gun's own; the trail is only drawn. The magazine count
 * and the timers live in WeaponStats, and `reload` holds off firing until the magazine is filled.
 */
#include "items/Gun.h"

#include "items/FirstPersonAim.h"
#include "items/ItemManager.h"
#include "items/ItemSettings.h"
#include "items/TrailFaide.h"
#include "items/UIManager.h"
#include "items/WeaponPanel.h"
#include "items/WeaponStats.h"
#include "platform/Time.h"
#include "player/AimAssist.h"
#include "player/CameraRayCast.h"
#include "player/Collisions.h"
#include "player/InputManager.h"
#include "player/PlayerController.h"
#include "player/PlayerState.h"

namespace sb {

namespace {

void PlayOnce(const ItemManager* m, AudioClip* clip) {
    if (AudioSource* source = m ? m->audioSource.Get() : nullptr) source->PlayOneShot(clip);
}

InputManager* Hub(const ItemManager* m) { return m ? m->inputManager.Get() : nullptr; }
PlayerController* Player(const ItemManager* m) { return m ? m->playerController.Get() : nullptr; }

}  // namespace

// An item that is not a WeaponObject leaves _weaponItem null; Update then stops at its first check
// and the gun does nothing.
void Gun::Awake() {
    weaponStats = GetComponent<WeaponStats>();
    _itemManager = GetComponentInParent<ItemManager>(true);
    _firstPersonAim = GetComponent<FirstPersonAim>();
    const ItemSettings* settings = GetComponent<ItemSettings>();
    _weaponItem = settings ? dynamic_cast<WeaponObject*>(settings->item.Get()) : nullptr;
}

void Gun::Start() {
    const WeaponObject* weapon = _weaponItem.Get();
    const Vector3 here = transform().position();
    if (weapon && weapon->trail) {
        // The streaks are made once and reused in turn by BulletTrail, so a shot creates no
        // objects. lineRenderers and trailsFade are filled together and share one index.
        for (int i = 0; i < kTrailPoolSize; ++i) {
            GameObject* copy = Instantiate(*weapon->trail->gameObject(), here, Quaternion::identity());
            LineRenderer* line = copy->GetComponent<LineRenderer>();
            // BulletTrail writes points 0 and 1, so a line authored with fewer is given both.
            if (line->positionCount() < 2) line->SetPositionCount(2);
            line->SetPosition(0, here);
            line->SetPosition(1, trailEnd);
            lineRenderers.emplace_back(line);
            trailsFade.emplace_back(copy->GetComponent<TrailFaide>());
        }
    }
    ItemManager* m = _itemManager.Get();
    if (InputManager* input = Hub(m)) _subscriptions.Add(input, input->onReloadInputDown, [this] { ReloadWeapon(); });
    if (weapon && weapon->hitImpact) {
        const Transform& effect = weapon->hitImpact->transform();
        _bulletImpact = Instantiate(*weapon->hitImpact->gameObject(), here, effect.rotation())->GetComponent<ParticleSystem>();
    }
    if (FirstPersonAim* aim = _firstPersonAim.Get(); aim && weapon) aim->sniper = weapon->sniper;
    // Each landing restarts the countdown that keeps Animation out of state 4 until it falls below
    // zero.
    if (PlayerController* pc = Player(m))
        if (Collisions* collisions = pc->collisions.Get()) _subscriptions.Add(collisions, collisions->OnLand, [this] { _landTimer = kLandingHold; });
    // With holdAds set, releasing the aim button lowers the sights; without it the gun does
    // nothing on a release.
    if (weapon && weapon->holdAds)
        if (InputManager* input = Hub(m))
            _subscriptions.Add(input, input->onADSInputUp, [this] {
                if (FirstPersonAim* aim = _firstPersonAim.Get()) aim->SwitchAiming(false);
            });
}

// ReloadWeapon sets `reload` and clears canAim, and switching away midway leaves both so. Drawing
// the gun puts them back, or it could neither fire nor aim.
void Gun::OnEnable() {
    const WeaponObject* weapon = _weaponItem.Get();
    ItemManager* m = _itemManager.Get();
    if (FirstPersonAim* aim = _firstPersonAim.Get()) aim->canAim = true;
    if (m && m->aimAssist && weapon) m->aimAssist->strength = weapon->aimAssistStrength;

    if (Animator* animator = gunAnimator.Get()) animator->Play("Idle", -1, 0);
    reload = false;
    weaponStats = GetComponent<WeaponStats>();

    if (UIManager* ui = m ? m->UIReference.Get() : nullptr) {
        // Searched by tag only while the link is empty, then kept in the UI manager for later
        // draws.
        if (!ui->FPItemInfoUI)
            if (GameObject* panel = GameObject::FindWithTag("WeaponInfoUI")) ui->FPItemInfoUI = panel->GetComponent<FPItemInfoUI>();
        if (FPItemInfoUI* info = ui->FPItemInfoUI.Get()) {
            info->gameObject()->SetActive(true);
            if (Image* icon = info->ammunitionIcon.Get()) icon->gameObject()->SetActive(true);
        }
    }
    // A reload cut short by switching away is dropped: it starts over at full length next time.
    if (WeaponStats* stats = weaponStats.Get(); stats && weapon) stats->currentReloadTime = weapon->reloadDuration;
}

void Gun::Update() {
    const float dt = Time::DeltaTime();
    // The steps below dereference both without a check of their own.
    if (!_weaponItem || !weaponStats) return;
    UpdateHud();
    Firing(dt);
    ReloadTimer(dt);
    Animation();
    _landTimer -= dt;
}

void Gun::UpdateHud() {
    FPItemInfoUI* info = WeaponPanel(_itemManager.Get());
    if (!info) return;
    const WeaponObject& weapon = *_weaponItem;
    SetSprite(info->itemIcon.Get(), weapon.itemIcon);
    if (const AmmunitionObject* ammo = weapon.ammunitionType.Get()) SetSprite(info->ammunitionIcon.Get(), ammo->itemIcon);
    SetLabel(info->ammunitionCount.Get(), weaponStats->ammunitionCount);
    SetLabel(info->totalAmmunition.Get(), weaponStats->reserve());
    SetLabel(info->itemName.Get(), weapon.itemName);
}

void Gun::Firing(float dt) {
    const ItemManager* m = _itemManager.Get();
    const InputManager* input = Hub(m);
    const CameraRayCast* probe = m ? m->cameraRayCast.Get() : nullptr;
    WeaponStats& stats = *weaponStats;

    const bool fireHeld = input && input->fire;
    // Automatic fire pulls the trigger by itself while the probe has a damageable target; the fire
    // button still works beside it.
    _autoFire = _weaponItem->automaticFire && probe && probe->damageableDetected;
    const bool trigger = _autoFire || fireHeld;

    // Counts down ahead of the early returns, so the wait between shots also runs off during a
    // reload, a run or a weapon switch.
    if (stats.currentFireTimer > 0) stats.currentFireTimer -= dt;

    const PlayerController* pc = Player(m);
    const PlayerState* state = pc ? pc->playerState.Get() : nullptr;
    if (reload || (state && state->running) || (m && m->switching)) return;
    // Comes before the shot timer's test, so an empty magazine starts its reload without waiting
    // out the last shot's delay. With nothing in reserve ReloadWeapon returns at once, and still
    // no shot is fired.
    if (stats.ammunitionCount <= 0 && trigger) {
        ReloadWeapon();
        return;
    }
    if (!trigger || stats.currentFireTimer > 0) return;
    Shoot();
}

// Takes a round without testing for one: Firing has already checked the magazine, the timer and
// the reload.
void Gun::Shoot() {
    WeaponStats& stats = *weaponStats;
    PlayOnce(_itemManager.Get(), _weaponItem->fireSFX.Get());
    PlayOnce(_itemManager.Get(), _weaponItem->shellSFX.Get());
    stats.ammunitionCount -= 1;
    // Set afresh, not added to, so the next shot waits for the first frame at or below zero: with
    // 0.1 seconds between shots and frames of 0.03, the timer reads 0.07, 0.04, 0.01 and -0.02,
    // and the fourth frame fires.
    stats.currentFireTimer = _weaponItem->timeBetweenShots;
    if (Animator* animator = gunAnimator.Get()) {
        // Starting at time 0 restarts the clip even while the previous shot's is still playing.
        animator->Play("Fire", -1, 0);
        animator->SetInteger("state", 1);
    }
    ApplyShotToWorld();
}

void Gun::ApplyShotToWorld() {
    BulletTrail();
    if (ParticleSystem* flash = MuzzleFlash.Get()) flash->Play();
    const ItemManager* m = _itemManager.Get();
    const CameraRayCast* probe = m ? m->cameraRayCast.Get() : nullptr;
    // Without a probe the shot still shows its trail and flash but strikes nothing.
    if (!probe) return;
    // Before the probe's ray has ever hit anything there is no point to land on.
    const bool hasHit = probe->hit.collider || probe->hit.distance > 0;
    if (ParticleSystem* impact = _bulletImpact.Get(); impact && hasHit) {
        impact->transform().SetPosition(probe->hit.point);
        impact->Play();
    }
    // The probe keeps its last hit while its ray finds nothing, so a shot into the sky still lands
    // on the target last under the crosshair.
    if (probe->damageableDetected)
        if (IDamageable* target = probe->damageable.Get()) target->Damage(_weaponItem->weaponDamage);
    // Tested apart from the damageable above, so a target the probe reports both ways receives
    // both calls.
    if (probe->myEnemy)
        if (IHitBox* hitBox = probe->hitBox.Get()) hitBox->TakeDamage();
}

void Gun::BulletTrail() {
    const Transform* parent = transform().parent();
    // The far end is measured from the parent and the near end from the muzzle, so the streak
    // starts at the barrel and closes in on the parent's line with distance.
    const Vector3 from = parent ? parent->position() : transform().position();
    trailEnd = from + transform().forward() * kTrailLength;
    if (lineRenderers.empty()) return;
    // Wraps before use, so the longest-used streak is taken over next: with three lines the shots
    // use 0, 1, 2, then 0 again.
    if (TrailCycle >= static_cast<int>(lineRenderers.size())) TrailCycle = 0;
    const auto i = static_cast<size_t>(TrailCycle);
    // From the muzzle the flash marks, so the streak leaves the barrel's end and not the grip.
    const ParticleSystem* flash = MuzzleFlash.Get();
    const Vector3 muzzle = flash ? flash->transform().position() : transform().position();
    if (LineRenderer* line = lineRenderers[i].Get()) {
        line->SetPosition(0, muzzle);
        line->SetPosition(1, trailEnd);
    }
    if (TrailFaide* fade = trailsFade[i].Get()) fade->SetAlpha(1);
    TrailCycle += 1;
}

// Only starts a reload; ReloadTimer fills the magazine when the time is up. A call during a
// reload, with a full magazine or with no reserve changes nothing, so a second press cannot
// restart the wait.
void Gun::ReloadWeapon() {
    if (!gameObject()->activeInHierarchy() || reload || !_weaponItem || !weaponStats) return;
    WeaponStats& stats = *weaponStats;
    if (stats.ammunitionCount >= _weaponItem->maxMagazineSize || stats.reserve() <= 0) return;
    reload = true;
    if (FirstPersonAim* aim = _firstPersonAim.Get()) {
        aim->SwitchAiming(false);
        // Stays false until ReloadTimer finishes or OnEnable runs, so an aim press during the
        // reload is refused.
        aim->canAim = false;
    }
    PlayOnce(_itemManager.Get(), _weaponItem->reloadSFX.Get());
    if (Animator* animator = gunAnimator.Get()) animator->SetInteger("state", 2);
}

void Gun::ReloadTimer(float dt) {
    if (!reload) return;
    WeaponStats& stats = *weaponStats;
    // The frame that brings the time to zero or below still returns here, and the magazine is
    // filled on the next Update.
    if (stats.currentReloadTime > 0) {
        stats.currentReloadTime -= dt;
        return;
    }
    if (FirstPersonAim* aim = _firstPersonAim.Get()) aim->canAim = true;
    stats.RestoreMagazineCount(_weaponItem->maxMagazineSize);
    // Put back to the exact duration, because Animation compares the two for equality to tell that
    // no reload is under way.
    stats.currentReloadTime = _weaponItem->reloadDuration;
    reload = false;
}

void Gun::Animation() {
    const WeaponStats& stats = *weaponStats;
    Animator* animator = gunAnimator.Get();
    // Neither firing nor reloading.
    if (!animator || stats.currentFireTimer > 0 || stats.currentReloadTime != _weaponItem->reloadDuration) return;
    const ItemManager* m = _itemManager.Get();
    const PlayerController* pc = Player(m);
    const PlayerState* state = pc ? pc->playerState.Get() : nullptr;
    const Collisions* collisions = pc ? pc->collisions.Get() : nullptr;
    const bool aiming = _firstPersonAim && _firstPersonAim->isAiming;
    const bool walkingOnGround = state && state->walking && !state->crouching && collisions && collisions->isGrounded;
    // Shoot sets state 1 and ReloadWeapon state 2. Once both are over this picks 3 for walking, 4
    // for walking while aiming, and 0 for the rest, which includes an aimed walk just after a
    // landing.
    int value = 0;
    if (walkingOnGround && !aiming) value = 3;
    else if (walkingOnGround && aiming && _landTimer < 0) value = 4;
    animator->SetInteger("state", value);
}

}  // namespace sb
