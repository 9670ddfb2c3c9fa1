// What a pedestrian and an officer do alike with the ragdoll under their `rig`: find its colliders and
// bodies at the first frame with the bones' pose then, loosen it on a death, and put it back together,
// kinematic again and in that pose, on a revival or a return to the pool.
#pragma once

#include <vector>

#include "platform/Math.h"
#include "platform/Object.h"

namespace sb {

class Collider;
class GameObject;
class Rigidbody;

// An object's local pose, to put it back where it was.
struct BonePose {
    Ref<GameObject> bone;
    Vector3 localPosition;
    Quaternion localRotation;

    static BonePose Of(GameObject* bone);
    void Restore() const;
};

// Every collider and rigid body under `root` (hidden ones too), and the bodies' poses.
void CollectRagdoll(GameObject* root, std::vector<Ref<Collider>>& colliders, std::vector<Ref<Rigidbody>>& bodies,
                    std::vector<BonePose>& bindPose);
// The bodies loose and continuous, the colliders on.
void LoosenRagdoll(const std::vector<Ref<Collider>>& colliders, const std::vector<Ref<Rigidbody>>& bodies);
// The colliders on, the bones back in their first pose (the animation poses only the bones its clips
// move; the others would keep the pose the body fell in), the bodies kinematic.
void StiffenRagdoll(const std::vector<Ref<Collider>>& colliders, const std::vector<Ref<Rigidbody>>& bodies,
                    const std::vector<BonePose>& bindPose);

}  // namespace sb
