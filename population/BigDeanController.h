// The boss, Big Dean: his animation controller, which his voice trigger drives ("Talking" and
// "Idle", both triggers).
#pragma once

#include "platform/Registry.h"
#include "platform/Scene.h"

namespace sb {

class Animator;

class BigDeanController : public Component {
public:
    Ref<Animator> animator;
};

void RegisterBigDeanControllerTypes();

}  // namespace sb
