#include "player/Collisions.h"

#include <cmath>

#include "platform/Registry.h"
#include "player/PlayerController.h"

namespace sb {

void Collisions::Awake() { _playerController = GetComponent<PlayerController>(); }

void Collisions::Start() {
    _CC = GetComponent<CharacterController>();
    if (CharacterController* cc = _CC.Get()) _initialHeight = cc->height;
}

void Collisions::Update() {
    CharacterController* cc = _CC.Get();
    if (!cc) return;
    const float h = cc->height, r = cc->radius, s = cc->skinWidth;
    const Vector3 up = Vector3::up();
    const uint32_t obstacleLayers = ~ignoredLayers.value;

    // 1. Everything is cast from the capsule's centre.
    _castPos = transform().position();

    // 2. Ground: reaches 2s below the bottom of the capsule.
    groundHit = {};
    isGrounded = Physics::SphereCast(_castPos, r, Vector3::down(), groundHit, h * 0.5f - r + 2 * s, groundLayer);

    // 3. Slope: a longer cast, so the slope is known a little before touching it.
    downHit = {};
    if (Physics::SphereCast(_castPos, r, Vector3::down(), downHit, h + 2 * s, groundLayer)) {
        slopeNormal = downHit.normal;
        slopeAngle = Vector3::Angle(up, slopeNormal);  // 0 for a degenerate normal
    } else {
        slopeNormal = Vector3::zero();
        slopeAngle = 0;
    }

    // 4. Front: from the centre of the bottom sphere, half a radius ahead.
    frontHit = {};
    const Vector3 feet = _castPos - up * (h * 0.5f - r);
    frontCollision = Physics::SphereCast(feet, r, transform().forward(), frontHit, r * 0.5f, obstacleLayers);

    // 5. Above: reaches twice the standing height, so crouching under a ceiling still sees it.
    aboveHit = {};
    const float aboveLength = (_initialHeight + s) * 2;
    aboveCollision = Physics::SphereCast(_castPos, r, up, aboveHit, aboveLength, obstacleLayers);
    const float toTop = h * 0.5f + s;
    aboveDistance = aboveCollision ? Vector3::Distance(_castPos, aboveHit.point) - toTop : aboveLength - toTop;

    // 6. Landing. A fall is tracked from its first airborne frame that moves down.
    const float y = _castPos.y;
    PlayerController* pc = _playerController.Get();
    const float vy = pc ? pc->playerVelocity.y : 0;
    if (!_fallingStarted && !isGrounded && vy < 0) {
        _lastYPos = y;
        _fallingStarted = true;
    }
    if (!isGrounded) {
        _landed = false;
        return;
    }
    if (_landed) return;
    _landed = true;
    _fallingStarted = false;
    // Only a landing below the fall's start counts: touching a higher ledge while rising is none.
    if (y < _lastYPos) {
        OnLand.Invoke();
        onFall.Invoke(std::fabs(y - _lastYPos));
    }
    _lastYPos = y;
}

void RegisterCollisionsTypes() {
    if (!Registry::Get().Find<RaycastHit>()) {
        Registry::Get()
            .Record<RaycastHit>("RaycastHit")
            .Field("point", &RaycastHit::point)
            .Field("normal", &RaycastHit::normal)
            .Field("distance", &RaycastHit::distance)
            .Field("collider", &RaycastHit::collider)
            .Field("triangleIndex", &RaycastHit::triangleIndex);
    }
    Registry::Get()
        .Component<Collisions>("Collisions")
        .Field("groundLayer", &Collisions::groundLayer)
        .Field("ignoredLayers", &Collisions::ignoredLayers)
        .Field("isGrounded", &Collisions::isGrounded)
        .Field("slopeAngle", &Collisions::slopeAngle)
        .Field("slopeNormal", &Collisions::slopeNormal)
        .Field("frontCollision", &Collisions::frontCollision)
        .Field("frontHit", &Collisions::frontHit)
        .Field("aboveCollision", &Collisions::aboveCollision)
        .Field("aboveDistance", &Collisions::aboveDistance)
        .Field("groundHit", &Collisions::groundHit)
        .Field("downHit", &Collisions::downHit)
        .Field("aboveHit", &Collisions::aboveHit)
        .Field("onFall", &Collisions::onFall);
}

}  // namespace sb
