// Engine-side access to scene objects' private state. Not for game code.
#pragma once

#include "platform/Scene.h"

namespace sb {

struct GameObject::Internal {
    static void SetPersistent(GameObject& g) { g._isPersistent = true; }
    static void SetActiveSelf(GameObject& g, bool active) { g._activeSelf = active; }
    static void SetComponentEnabled(Component& c, bool enabled) { c._enabled = enabled; }
};

// A detached copy (a template) of an object tree: components copied field by field through the
// registry, references inside the tree remapped to the copy.
GameObject* CloneTree(const GameObject& original);

}  // namespace sb
