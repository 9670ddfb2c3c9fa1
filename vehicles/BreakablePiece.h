// A piece of a broken prop: enabled by the break, it counts its time down and hides its object
// when the time has run out.
#pragma once

#include "platform/Registry.h"
#include "platform/Scene.h"

namespace sb {

class BreakablePiece : public Component {
public:
    float time = 3;  // seconds the piece stays after the break

    void Update() override;
};

void RegisterBreakablePieceTypes();

}  // namespace sb
