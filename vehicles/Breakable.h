// A street prop that the player's car smashes: the intact prop's collider goes off and its pre-cut
// pieces (children of the prop, hidden, each with a kinematic rigid body, a disabled collider and a
// disabled BreakablePiece) are let loose to scatter, then vanish one by one.
//
// Two kinds. A Tree's root is hidden the frame after the break, with whatever intact model hangs
// under it; only the loose pieces stay. A Fence shows one combined model (`fenceCombine`) while
// intact, hides it at the break and hides its root 2 s later. Either way the pieces were detached
// to the scene root at the break, so hiding the root leaves them be. A prop breaks once and is
// never restored.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/Registry.h"
#include "platform/Routine.h"
#include "platform/Scene.h"

namespace sb {

class Collider;
class Rigidbody;

enum class BreakableType : int32_t { Tree = 0, Fence = 1 };

class Breakable : public Component {
public:
    static constexpr float kFenceCloseSeconds = 2;

    Ref<Collider> mainCol;                  // the intact prop's collider, on this object
    std::vector<Ref<Rigidbody>> Rigidbodies;  // one per piece
    std::vector<Ref<Collider>> colliders;     // one per piece, in the same order
    BreakableType myType = BreakableType::Tree;
    bool isBreaked = false;
    Ref<GameObject> fenceCombine;           // the intact fence's single model

    // `type` is not used: the prop's own myType decides, here and in Break.
    void SetThis(BreakableType type);
    void Break(BreakableType type);
    // Hides this object after `time` seconds (0: at the next frame).
    Routine CloseObject(float time);

    void Awake() override;
    void Start() override;

private:
    bool _isSound = true;  // false when the piece lists differ in length (logged at creation)
};

void RegisterBreakableTypes();

}  // namespace sb

SB_ENUM_NAMES(sb::BreakableType, "Tree", "Fence")
