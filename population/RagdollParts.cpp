/*
 * Works on three lists that the caller owns and passes back in: colliders, bodies and one saved
 * pose per body. CollectRagdoll fills them, LoosenRagdoll hands the bodies to physics and
 * StiffenRagdoll takes them back. Collecting has to come before the first loosening, since the
 * pose it saves is whatever the bones hold at that moment. References are resolved again on use,
 * so a part that has gone is skipped.
 */
#include "population/RagdollParts.h"

#include "platform/Physics.h"
#include "platform/Scene.h"

namespace sb {

// The pose is relative to the parent, so it still fits after the character has moved elsewhere.
// `bone` must not be null.
BonePose BonePose::Of(GameObject* bone) {
    return {bone, bone->transform().localPosition(), bone->transform().localRotation()};
}

void BonePose::Restore() const {
    if (GameObject* b = bone.Get()) {
        b->transform().SetLocalPosition(localPosition);
        b->transform().SetLocalRotation(localRotation);
    }
}

void CollectRagdoll(GameObject* root, std::vector<Ref<Collider>>& colliders, std::vector<Ref<Rigidbody>>& bodies,
                    std::vector<BonePose>& bindPose) {
    // Cleared before the null check, so a null root leaves three empty lists, not those of an
    // earlier rig.
    colliders.clear();
    bodies.clear();
    bindPose.clear();
    if (!root) return;
    std::vector<Collider*> foundColliders;
    std::vector<Rigidbody*> foundBodies;
    root->GetComponentsInChildren<Collider>(foundColliders, true);
    root->GetComponentsInChildren<Rigidbody>(foundBodies, true);
    for (Collider* c : foundColliders) colliders.emplace_back(c);
    for (Rigidbody* b : foundBodies) {
        bodies.emplace_back(b);
        bindPose.push_back(BonePose::Of(b->gameObject()));
    }
}

void LoosenRagdoll(const std::vector<Ref<Collider>>& colliders, const std::vector<Ref<Rigidbody>>& bodies) {
    for (const Ref<Collider>& c : colliders)
        if (Collider* collider = c.Get()) collider->SetEnabled(true);
    for (const Ref<Rigidbody>& b : bodies)
        if (Rigidbody* rb = b.Get()) {
            // Continuous detection keeps a fast limb from passing through thin colliders between
            // steps. StiffenRagdoll leaves the mode as set here.
            rb->collisionDetectionMode = CollisionDetectionMode::Continuous;
            rb->isKinematic = false;
        }
}

void StiffenRagdoll(const std::vector<Ref<Collider>>& colliders, const std::vector<Ref<Rigidbody>>& bodies,
                    const std::vector<BonePose>& bindPose) {
    for (const Ref<Collider>& c : colliders)
        if (Collider* collider = c.Get()) collider->SetEnabled(true);
    for (const BonePose& p : bindPose) p.Restore();
    for (const Ref<Rigidbody>& b : bodies)
        if (Rigidbody* rb = b.Get()) rb->isKinematic = true;
}

}  // namespace sb
