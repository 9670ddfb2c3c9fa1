/*
 * Takes a thrown bomb through two phases told apart by `explode`: flight, where Update checks only
 * the fall limit, and the burst, where the trigger sphere grows until the object is destroyed. The
 * first collision moves it from one to the other, and later ones are ignored. Awake finds the body
 * and the sphere that Burst switches.
 */
#include "items/ExplodeBomb.h"

#include <vector>

#include "platform/Presentation.h"
#include "platform/Time.h"
#include "player/IHitBox.h"
#include "player/InterfaceRef.h"

namespace sb {

void ExplodeBomb::Awake() {
    _body = GetComponent<Rigidbody>();
    std::vector<SphereCollider*> spheres;
    gameObject()->GetComponentsInChildren<SphereCollider>(spheres, true);
    for (SphereCollider* s : spheres)
        if (s->isTrigger && !_danceZone) _danceZone = s;
    gameObject()->GetComponentsInChildren<MeshRenderer>(_meshes, true);
}

void ExplodeBomb::OnCollisionEnter(const Collision&) {
    if (!explode) Burst();
}

void ExplodeBomb::Burst() {
    explode = true;
    // clear() keeps the capacity gained in Awake, so the same meshes fit again without growing the
    // list.
    _meshes.clear();
    gameObject()->GetComponentsInChildren<MeshRenderer>(_meshes, true);
    GameObject* effect = particle.Get();
    // The effect may hang below the bomb, so its own meshes are left on.
    for (MeshRenderer* mesh : _meshes)
        if (!effect || !mesh->transform().IsChildOf(&effect->transform())) mesh->SetEnabled(false);
    if (effect) effect->SetActive(true);
    // The burst stays where the bomb landed instead of rolling on with its dance floor.
    if (Rigidbody* body = _body.Get()) body->isKinematic = true;
    if (SphereCollider* zone = _danceZone.Get()) zone->SetEnabled(true);
}

void ExplodeBomb::Update() {
    if (!explode) {
        if (transform().position().y < killHeight) Destroy(gameObject());
        return;
    }
    SphereCollider* zone = _danceZone.Get();
    // Growth goes by time, not by frame: from a radius of 1 to 5 at 2 metres a second takes about
    // 2 seconds. Without a zone the bomb is destroyed at the first Update after the burst.
    if (zone && zone->radius < kBurstRadius) zone->radius += kGrowth * Time::DeltaTime();
    else Destroy(gameObject());
}

void ExplodeBomb::OnTriggerEnter(Collider& other) {
    // Only the dance zone's own entries: the bomb in flight also passes through other triggers.
    if (!explode) return;
    if (IHitBox* hitBox = InterfaceRef<IHitBox>::On(other.gameObject()).Get()) hitBox->DanceAnimator();
}

}  // namespace sb
