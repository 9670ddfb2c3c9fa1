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
    for (SphereCollider* s : spheres) {
        if (s->isTrigger && !_danceZone) _danceZone = s;
        if (!s->isTrigger && !_ball) _ball = s;
    }
}

void ExplodeBomb::FixedUpdate() {
    const Rigidbody* body = _body.Get();
    const SphereCollider* ball = _ball.Get();
    const PhysicsWorld* world = PhysicsWorld::Current();
    if (explode || !body || !ball || !world) return;
    const Vector3 velocity = body->velocity();
    const float travel = velocity.Magnitude() * Time::FixedDeltaTime();
    if (!(travel > 0)) return;
    const Vector3 from = ball->transform().TransformPoint(ball->center);
    const Vector3 direction = velocity / velocity.Magnitude();
    const float radius = ball->radius * ball->transform().lossyScale().x;
    RaycastHit contact;
    // The bomb's own sphere overlaps the sweep's start and is not reported.
    if (!Physics::SphereCast(from, radius, direction, contact, travel, world->GetLayerCollisionMask(gameObject()->layer))) return;
    transform().SetPosition(transform().position() + direction * contact.distance);
    Burst();
}

void ExplodeBomb::OnCollisionEnter(const Collision&) {
    if (!explode) Burst();
}

void ExplodeBomb::Burst() {
    explode = true;
    std::vector<MeshRenderer*> meshes;
    gameObject()->GetComponentsInChildren<MeshRenderer>(meshes, true);
    GameObject* effect = particle.Get();
    for (MeshRenderer* mesh : meshes)
        if (!effect || !mesh->transform().IsChildOf(&effect->transform())) mesh->SetEnabled(false);
    if (effect) effect->SetActive(true);
    // The burst stays where the bomb landed instead of rolling on with its dance floor.
    if (Rigidbody* body = _body.Get()) body->isKinematic = true;
    if (SphereCollider* zone = _danceZone.Get()) zone->SetEnabled(true);
}

void ExplodeBomb::Update() {
    if (!explode) return;
    SphereCollider* zone = _danceZone.Get();
    if (zone && zone->radius < kBurstRadius) zone->radius += kGrowth * Time::DeltaTime();
    else Destroy(gameObject());
}

void ExplodeBomb::OnTriggerEnter(Collider& other) {
    // Only the dance zone's own entries: the bomb in flight also passes through other triggers.
    if (!explode) return;
    if (IHitBox* hitBox = InterfaceRef<IHitBox>::On(other.gameObject()).Get()) hitBox->DanceAnimator();
}

}  // namespace sb
