// A development aid: a scene that carries it grants 2,500,000 dollars at every start. No shipped
// scene carries it.
#pragma once

#include "platform/Scene.h"

namespace sb {

class addmoney : public Component {
public:
    static constexpr int kGrant = 2'500'000;

    void Start() override;
};

void RegisterAddmoneyTypes();

}  // namespace sb
