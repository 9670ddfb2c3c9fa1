// Something weapons can hurt besides people (the training enemy). `value` is in health points.
#pragma once

namespace sb {

class IDamageable {
public:
    virtual ~IDamageable() = default;
    virtual void Damage(int value) = 0;
};

}  // namespace sb
