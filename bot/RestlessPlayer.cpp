#include "bot/RestlessPlayer.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <ostream>

#include "platform/Engine.h"
#include "platform/Inspect.h"
#include "platform/Navigation.h"
#include "platform/Scene.h"
#include "platform/Time.h"
#include "platform/UI.h"
#include "player/PlayerController.h"
#include "player/PlayerRespawn.h"
#include "population/EnemyControllerZelto.h"
#include "shell/CityMap.h"

namespace sb {

namespace {

// The mouse look turns the view 0.07 degrees per pixel (the game scene's camera sensitivity); the bot
// turns by at most this much a frame, as a quick hand would.
constexpr float kDegreesPerPixel = 0.07f;
constexpr float kMaxTurnPerFrame = 12;
constexpr float kAimGain = 0.5f;
constexpr float kCornerReach = 1.2f;      // metres: a path corner counts as reached
constexpr float kTargetRange = 25;        // metres: people farther off are not shot at
constexpr float kCarReach = 40;           // metres of straight line to the parked car it walks to
constexpr const char* kRespawnButton = "HUD/DeathScreen/Screen/RespawnButton";
constexpr const char* kDeathScreen = "HUD/DeathScreen/Screen";
constexpr const char* kClimbWall = "TrialCorner/ClimbWall";
constexpr const char* kCamera = "CameraRig/Headbob/Main Camera";

constexpr const char* kActivityNames[] = {"idle", "walk", "lookAround", "shoot", "throwBomb", "slap",
                                          "goToCar", "drive", "climb", "respawn", "pressHud"};
static_assert(std::size(kActivityNames) == RestlessPlayer::kActivityCount);

// The HUD's buttons a restless player tries, a few presses in turn with a look between them. A button
// not shown when its turn comes is passed over: the radio's face that is up is the one pressed, so the
// radio is switched on and off again, or off if it was on. The selfie's shutter is left alone: a
// headless run has no picture to take, and taking one writes a file, which is not a frame's work.
struct HudPlan {
    const char* name;
    std::array<const char*, 3> presses;
};
constexpr HudPlan kHudPlans[] = {
    {"phone", {"HUD/PhoneButton", "HUD/PhonePanel/CloseButton", nullptr}},
    {"selfie", {"HUD/SelfieButton", "HUD/SelfieButton", nullptr}},
    {"radio", {"HUD/Radio/OffFace", "HUD/Radio/OnFace", nullptr}},
    {"dance", {"HUD/DanceOn", "HUD/DanceOff", nullptr}},
    {"bag", {"HUD/InventoryButton", "HUD/InventoryButton", nullptr}},
};
constexpr int kHudFinger = 1;  // the respawn button has finger 0

float Wrap180(float degrees) {
    degrees = std::fmod(degrees + 180.0f, 360.0f);
    if (degrees < 0) degrees += 360.0f;
    return degrees - 180.0f;
}

float YawOf(Vector3 direction) { return std::atan2(direction.x, direction.z) * kRad2Deg; }

float Horizontal(Vector3 v) { return std::sqrt(v.x * v.x + v.z * v.z); }

void WriteVector(std::ostream& out, Vector3 v) { out << '[' << v.x << ',' << v.y << ',' << v.z << ']'; }

bool IsShown(const char* path) {
    GameObject* g = FindObjectByPath(path);
    return g && g->activeInHierarchy();
}

// Where a button is on the screen, for a finger; false when it is not there or not shown.
bool ButtonCentre(const char* path, Vector2& centre) {
    GameObject* g = FindObjectByPath(path);
    const RectTransform* rt = g && g->activeInHierarchy() ? g->GetComponent<RectTransform>() : nullptr;
    if (!rt) return false;
    centre = rt->rect().center();
    return true;
}

}  // namespace

const char* RestlessPlayer::ActivityName(Activity activity) { return kActivityNames[static_cast<size_t>(activity)]; }

uint64_t BotRandom::Next() {
    uint64_t z = (_state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

float BotRandom::Range(float min, float max) {
    float unit = static_cast<float>(Next() >> 40) / static_cast<float>(1ull << 24);
    return min + (max - min) * unit;
}

int BotRandom::Range(int min, int max) {
    if (max <= min) return min;
    return min + static_cast<int>(Next() % static_cast<uint64_t>(max - min));
}

RestlessPlayer::RestlessPlayer(uint64_t seed, std::ostream& trace) : _random(seed), _trace(trace) {
    _path.reserve(256);
}

void RestlessPlayer::Feed(InputSystem& input) {
    ++_frame;
    // Last frame's taps go up now, so each shows as one press.
    for (int k = 0; k < kKeyCodeCount; ++k)
        if (_tapped[k]) {
            _tapped[k] = false;
            if (!_held[k]) Send(input, static_cast<KeyCode>(k), false);
        }
    PlayerController* player = PlayerController::I;
    if (!player) return;
    _timeLeft -= Time::DeltaTime();

    if (IsShown(kDeathScreen) || _activity == Activity::Respawn) {
        Respawn(input);
        return;
    }
    // The opening and the respawn's walk-out take the controls away; so does the arrest.
    PlayerRespawn* respawn = player->playerRespawn.Get();
    if ((respawn && respawn->isInCutscene) || player->isArrested) {
        if (_activity != Activity::Idle) Begin(Activity::Idle, 0);
        ReleaseAll(input);
        return;
    }
    if (player->isInCar) {
        if (!_wasInCar) Begin(Activity::Drive, _random.Range(12.0f, 35.0f));
        _wasInCar = true;
        Drive(input);
        return;
    }
    if (_wasInCar) {
        _wasInCar = false;
        Begin(Activity::Idle, 0);
    }
    OnFoot(input);
}

void RestlessPlayer::Begin(Activity activity, float seconds) {
    _activity = activity;
    _timeLeft = seconds;
    _stuckSeconds = 0;
    ++_started[static_cast<size_t>(activity)];
}

void RestlessPlayer::TraceBegin(const char* what) {
    _trace << "{\"frame\":" << Time::FrameCount() << ",\"bot\":\"" << what << '"';
}

void RestlessPlayer::TraceEnd() { _trace << "}\n"; }

// ---- Choosing what to do ----

void RestlessPlayer::ChooseOnFoot() {
    PlayerController* player = PlayerController::I;
    Vector3 feet = player->transform().position() + Vector3{0, -0.9f, 0};
    // Weights of a restless player's wishes; what cannot be done now falls through to a walk.
    int roll = _random.Range(0, 100);
    if (roll < 8) {
        Begin(Activity::LookAround, _random.Range(1.0f, 3.0f));
    } else if (roll < 26 && ChooseTarget(feet)) {
        Begin(Activity::Shoot, _random.Range(3.0f, 7.0f));
        // The rifle, the shotgun or the sniper rifle, by key or by wheel.
        KeyCode gun = _random.Chance(0.6f) ? KeyCode::Alpha3 : (_random.Chance(0.5f) ? KeyCode::Alpha4 : KeyCode::Alpha5);
        Tap(*InputSystem::Current(), gun);
    } else if (roll < 31 && ChooseTarget(feet)) {
        Begin(Activity::ThrowBomb, 2.5f);
        Tap(*InputSystem::Current(), KeyCode::Alpha2);
    } else if (roll < 36 && ChooseTarget(feet)) {
        Begin(Activity::Slap, 6.0f);
        Tap(*InputSystem::Current(), KeyCode::Alpha1);
    } else if (roll < 52) {
        GameObject* car = NearestParkedCar(feet);
        if (car && PathTo(feet, car->transform().position())) {
            _target = car;
            Begin(Activity::GoToCar, 40.0f);
        } else if (ChooseGoal(feet, 10, 120)) {
            Begin(Activity::Walk, 40.0f);
        }
    } else if (roll < 57) {
        if (ChooseWallFoot(feet))
            Begin(Activity::Climb, 40.0f);
        else if (ChooseGoal(feet, 10, 120))
            Begin(Activity::Walk, 40.0f);
    } else if (roll < 63) {
        _hudPlan = _random.Range(0, static_cast<int>(std::size(kHudPlans)));
        _hudStep = 0;
        _hudFrames = -_random.Range(10, 40);
        Begin(Activity::PressHud, 20.0f);
    } else if (ChooseGoal(feet, 10, 150)) {
        Begin(Activity::Walk, 45.0f);
    } else {
        Begin(Activity::LookAround, 1.0f);
    }
    _isRunning = _random.Chance(0.7f);
    TraceBegin(kActivityNames[static_cast<size_t>(_activity)]);
    _trace << ",\"at\":";
    WriteVector(_trace, feet);
    if (!_path.empty()) {
        _trace << ",\"to\":";
        WriteVector(_trace, _path.back());
    }
    if (GameObject* t = _target.Get()) _trace << ",\"target\":\"" << t->name << '"';
    if (_activity == Activity::PressHud) _trace << ",\"hud\":\"" << kHudPlans[_hudPlan].name << '"';
    TraceEnd();
}

bool RestlessPlayer::PathTo(Vector3 from, Vector3 to) {
    _path.clear();
    _corner = 0;
    NavigationWorld* nav = NavigationWorld::Current();
    const NavMesh* mesh = nav ? nav->navMesh() : nullptr;
    if (!mesh) return false;
    float length = 0;
    if (mesh->CalculatePath(from, to, _path, length) != NavMeshPathStatus::Complete || _path.empty()) {
        _path.clear();
        return false;
    }
    _goal = _path.back();
    return true;
}

bool RestlessPlayer::ChooseWallFoot(Vector3 from) {
    GameObject* wall = FindObjectByPath(kClimbWall);
    if (!wall) return false;
    // The wall is a box; its faces are across its thinnest side. A metre out from either face, on the
    // ground, whichever the mesh reaches.
    Transform& t = wall->transform();
    Vector3 size = t.lossyScale();
    Vector3 normal = size.x < size.z ? t.right() : t.forward();
    float out = std::min(size.x, size.z) * 0.5f + 1.0f;
    Vector3 centre{t.position().x, 0, t.position().z};
    for (float side : {1.0f, -1.0f}) {
        Vector3 foot = centre + normal * (out * side);
        if (PathTo(from, foot)) {
            _wallFacing = normal * -side;
            return true;
        }
    }
    return false;
}

bool RestlessPlayer::ChooseGoal(Vector3 from, float minLength, float maxLength) {
    GameObject* city = FindObjectByPath("City");
    CityMap* map = city ? city->GetComponent<CityMap>() : nullptr;
    if (!map || map->rows.empty()) return false;
    for (int attempt = 0; attempt < 8; ++attempt) {
        int row = _random.Range(0, static_cast<int>(map->rows.size()));
        int column = _random.Range(0, map->columnCount());
        char cell = map->CellAt(column, row);
        if (cell != '.' && cell != '_' && cell != 'g') continue;
        float half = map->cellSize * 0.45f;
        Vector3 to = map->CellCenter(column, row) + Vector3{_random.Range(-half, half), 0, _random.Range(-half, half)};
        if (!PathTo(from, to)) continue;
        float length = 0;
        for (size_t i = 1; i < _path.size(); ++i) length += Vector3::Distance(_path[i - 1], _path[i]);
        if (length >= minLength && length <= maxLength) return true;
    }
    _path.clear();
    return false;
}

bool RestlessPlayer::ChooseTarget(Vector3 from) {
    GameObject* people = FindObjectByPath("People");
    if (!people) return false;
    Transform& root = people->transform();
    int count = root.childCount();
    if (count == 0) return false;
    // Someone near, alive, from a random place in the list, so it is not always the same person.
    int first = _random.Range(0, count);
    for (int i = 0; i < count; ++i) {
        GameObject* g = root.GetChild((first + i) % count)->gameObject();
        auto* person = g->GetComponent<EnemyControllerZelto>();
        if (!person || person->isDead || !g->activeInHierarchy()) continue;
        if (Vector3::Distance(g->transform().position(), from) > kTargetRange) continue;
        _target = g;
        _path.clear();
        return true;
    }
    return false;
}

GameObject* RestlessPlayer::NearestParkedCar(Vector3 from) const {
    GameObject* parked = FindObjectByPath("ParkedCars");
    if (!parked) return nullptr;
    GameObject* best = nullptr;
    float bestDistance = kCarReach;
    Transform& root = parked->transform();
    for (int i = 0; i < root.childCount(); ++i) {
        GameObject* car = root.GetChild(i)->gameObject();
        float d = Vector3::Distance(car->transform().position(), from);
        if (car->activeInHierarchy() && d < bestDistance) {
            bestDistance = d;
            best = car;
        }
    }
    return best;
}

// ---- On foot ----

void RestlessPlayer::OnFoot(InputSystem& input) {
    PlayerController* player = PlayerController::I;
    Vector3 feet = player->transform().position() + Vector3{0, -0.9f, 0};
    if (_activity == Activity::Idle || _activity == Activity::Drive || _timeLeft <= 0) {
        ReleaseAll(input);
        _target = nullptr;
        ChooseOnFoot();
        _lastFeet = feet;
        return;
    }
    float dt = Time::DeltaTime();
    switch (_activity) {
        case Activity::Walk:
        case Activity::Climb:
        case Activity::GoToCar: {
            if (_activity == Activity::GoToCar && player->currentCar) {
                // In the car's zone: get in.
                ReleaseAll(input);
                Tap(input, KeyCode::E);
                TraceBegin("getIn");
                if (GameObject* car = _target.Get()) _trace << ",\"car\":\"" << car->name << '"';
                TraceEnd();
                _timeLeft = 1.0f;  // if it did not take, choose again soon
                _path.clear();
                return;
            }
            if (!FollowPath(input, feet)) {
                if (_activity == Activity::Climb) {
                    // At the foot of the wall: face it and walk into it until up.
                    Aim(input, feet + _wallFacing + Vector3{0, 1.7f, 0}, false);
                    Hold(input, KeyCode::W, true);
                    if (player->transform().position().y > 3.5f) _timeLeft = 0;
                    _timeLeft = std::min(_timeLeft, 6.0f);
                } else {
                    _timeLeft = 0;
                }
                return;
            }
            Fidget(input);
            // Stuck against something the path does not know (a car, a crowd): jump, then give up.
            float moved = Horizontal(feet - _lastFeet);
            _stuckSeconds = moved < 0.5f * dt ? _stuckSeconds + dt : 0;
            if (_stuckSeconds > 1.0f && _stuckSeconds - dt <= 1.0f) Tap(input, KeyCode::Space);
            if (_stuckSeconds > 3.0f) _timeLeft = 0;
            break;
        }
        case Activity::LookAround:
            ReleaseAll(input);
            Look(input, _random.Range(-6.0f, 6.0f), _random.Range(-2.0f, 2.0f));
            break;
        case Activity::PressHud: PressHud(input); break;
        case Activity::Shoot:
        case Activity::ThrowBomb:
        case Activity::Slap: {
            GameObject* t = _target.Get();
            auto* person = t ? t->GetComponent<EnemyControllerZelto>() : nullptr;
            if (!person || person->isDead) {
                Hold(input, KeyCode::Mouse0, false);
                Hold(input, KeyCode::W, false);
                // Down: off to where it fell, for the money it dropped.
                if (person && PathTo(feet, t->transform().position())) {
                    TraceBegin("collect");
                    _trace << ",\"from\":\"" << t->name << "\",\"to\":";
                    WriteVector(_trace, _goal);
                    TraceEnd();
                    _target = nullptr;
                    Begin(Activity::Walk, 15.0f);
                } else {
                    _timeLeft = std::min(_timeLeft, 0.5f);
                }
                break;
            }
            Vector3 at = t->transform().position() + Vector3{0, 1.2f, 0};
            Aim(input, at, _activity != Activity::ThrowBomb);
            float distance = Vector3::Distance(at, feet);
            if (_activity == Activity::Slap) {
                // Up to arm's length, then slap.
                Hold(input, KeyCode::W, distance > 1.6f);
                if (distance <= 2.0f && _frame % 20 == 0) Tap(input, KeyCode::Mouse0);
            } else if (_activity == Activity::ThrowBomb) {
                if (_timeLeft < 1.5f && _timeLeft + dt >= 1.5f) Tap(input, KeyCode::Mouse0);
            } else {
                // Short bursts, a reload now and then, sometimes down the sights.
                bool burst = (_frame / 30) % 3 != 2;
                Hold(input, KeyCode::Mouse0, burst);
                if (_random.Chance(0.004f)) Tap(input, KeyCode::T);
                if (_random.Chance(0.004f)) Tap(input, KeyCode::Mouse1);
            }
            break;
        }
        default: break;
    }
    _lastFeet = feet;
}

bool RestlessPlayer::FollowPath(InputSystem& input, Vector3 feet) {
    while (_corner < _path.size() && Horizontal(_path[_corner] - feet) < kCornerReach) ++_corner;
    if (_corner >= _path.size()) {
        Hold(input, KeyCode::W, false);
        return false;
    }
    Aim(input, _path[_corner] + Vector3{0, 1.7f, 0}, false);
    // Forward runs; a walker holds a side key alone now and then to walk instead.
    Hold(input, KeyCode::W, true);
    Hold(input, KeyCode::LeftShift, false);
    return true;
}

void RestlessPlayer::Fidget(InputSystem& input) {
    if (_random.Chance(0.006f)) Tap(input, KeyCode::Space);
    if (_random.Chance(0.002f)) {
        // A second press in the air is the air jump.
        Tap(input, KeyCode::Space);
    }
    if (_random.Chance(0.003f)) Tap(input, KeyCode::C);  // crouch, or a slide while running
    if (_random.Chance(0.002f)) input.QueueScroll(_random.Chance(0.5f) ? 1.0f : -1.0f);
    if (_random.Chance(0.002f)) Tap(input, static_cast<KeyCode>(static_cast<int>(KeyCode::Alpha1) + _random.Range(0, 5)));
    if (_random.Chance(0.02f)) Look(input, 0, _random.Range(-8.0f, 8.0f));
}

void RestlessPlayer::Aim(InputSystem& input, Vector3 target, bool pitch) {
    PlayerController* player = PlayerController::I;
    if (!_camera) _camera = FindObjectByPath(kCamera);
    GameObject* camera = _camera.Get();
    Vector3 from = camera ? camera->transform().position() : player->transform().position() + Vector3{0, 0.8f, 0};
    Vector3 to = target - from;
    float yawError = Wrap180(YawOf(to) - YawOf(player->transform().forward()));
    float pitchError = 0;
    if (pitch && camera) {
        // Both as the view shows them: degrees below the horizon.
        Vector3 looking = camera->transform().forward();
        float now = -std::asin(std::clamp(looking.y, -1.0f, 1.0f)) * kRad2Deg;
        float wanted = -std::atan2(to.y, std::max(Horizontal(to), 0.01f)) * kRad2Deg;
        pitchError = wanted - now;
    }
    // Half the error a frame: the aim assist pulls towards a target too, and the two together would
    // overshoot and swing round it.
    Look(input, std::clamp(yawError * kAimGain, -kMaxTurnPerFrame, kMaxTurnPerFrame),
         std::clamp(pitchError * kAimGain, -kMaxTurnPerFrame, kMaxTurnPerFrame));
}

void RestlessPlayer::Look(InputSystem& input, float yawDegrees, float pitchDegrees) {
    // Mouse up looks up: the pitch grows downwards, so up is its negative.
    input.QueueMouseMove({640, 360}, {yawDegrees / kDegreesPerPixel, -pitchDegrees / kDegreesPerPixel});
}

void RestlessPlayer::PressHud(InputSystem& input) {
    const HudPlan& plan = kHudPlans[_hudPlan];
    const char* path = static_cast<size_t>(_hudStep) < plan.presses.size() ? plan.presses[static_cast<size_t>(_hudStep)] : nullptr;
    if (!path) {
        _timeLeft = 0;
        return;
    }
    ++_hudFrames;
    if (_hudFrames == 0) {
        if (!ButtonCentre(path, _hudFingerAt)) {
            ++_hudStep;
            _hudFrames = -1;
            return;
        }
        // A finger on the button, as on a phone, lifted three frames later.
        input.QueueTouch(TouchPhase::Began, kHudFinger, _hudFingerAt);
        _isHudFingerDown = true;
        TraceBegin("press");
        _trace << ",\"button\":\"" << path << '"';
        TraceEnd();
    } else if (_hudFrames == 3) {
        input.QueueTouch(TouchPhase::Ended, kHudFinger, _hudFingerAt);
        _isHudFingerDown = false;
        ++_hudStep;
        _hudFrames = -_random.Range(30, 150);  // a look at what it opened
    }
}

// ---- In a car ----

void RestlessPlayer::Drive(InputSystem& input) {
    PlayerController* player = PlayerController::I;
    Component* car = player->currentCar.Get();
    Transform& body = car ? car->transform() : player->transform();
    Vector3 at = body.position();
    float dt = Time::DeltaTime();
    if (_timeLeft <= 0) {
        ReleaseAll(input);
        Tap(input, KeyCode::R);
        TraceBegin("getOut");
        _trace << ",\"at\":";
        WriteVector(_trace, at);
        TraceEnd();
        _timeLeft = 1.0f;  // try again in a second if still at the wheel
        return;
    }
    if (_path.empty() || Horizontal(_goal - at) < 8.0f) {
        // A new place to drive to: somewhere on the roads.
        GameObject* city = FindObjectByPath("City");
        CityMap* map = city ? city->GetComponent<CityMap>() : nullptr;
        if (map)
            for (int attempt = 0; attempt < 16; ++attempt) {
                int row = _random.Range(0, static_cast<int>(map->rows.size()));
                int column = _random.Range(0, map->columnCount());
                if (map->CellAt(column, row) != '.') continue;
                _goal = map->CellCenter(column, row);
                break;
            }
        _path.assign(1, _goal);
        TraceBegin("driveTo");
        _trace << ",\"to\":";
        WriteVector(_trace, _goal);
        TraceEnd();
    }
    float error = Wrap180(YawOf(_goal - at) - YawOf(body.forward()));
    float moved = Horizontal(at - _lastFeet);
    _lastFeet = at;
    _stuckSeconds = moved < 0.8f * dt ? _stuckSeconds + dt : 0;
    if (_stuckSeconds > 2.0f && _reverseSeconds <= 0) _reverseSeconds = 1.5f;
    if (_reverseSeconds > 0) {
        // Backing out of a wall, wheels the other way.
        _reverseSeconds -= dt;
        if (_reverseSeconds <= 0) _stuckSeconds = 0;
        Hold(input, KeyCode::W, false);
        Hold(input, KeyCode::S, true);
        Hold(input, KeyCode::A, error > 0);
        Hold(input, KeyCode::D, error < 0);
        Hold(input, KeyCode::Space, false);
        Hold(input, KeyCode::LeftShift, false);
        return;
    }
    Hold(input, KeyCode::S, false);
    Hold(input, KeyCode::W, std::abs(error) < 100 || _frame % 4 != 0);
    Hold(input, KeyCode::D, error > 6);
    Hold(input, KeyCode::A, error < -6);
    // A sharp turn with the handbrake is a drift; a straight now and then gets the nitro.
    Hold(input, KeyCode::Space, std::abs(error) > 35 && (_frame / 45) % 2 == 0);
    Hold(input, KeyCode::LeftShift, std::abs(error) < 10 && (_frame / 120) % 4 == 0);
    if (_random.Chance(0.003f)) Look(input, _random.Range(-5.0f, 5.0f), 0);
}

// ---- The death screen ----

void RestlessPlayer::Respawn(InputSystem& input) {
    if (_activity != Activity::Respawn) {
        ReleaseAll(input);
        _path.clear();
        _target = nullptr;
        Begin(Activity::Respawn, 0);
        _pressFrames = -_random.Range(30, 120);  // a moment to read the screen
        TraceBegin("dead");
        _trace << ",\"at\":";
        WriteVector(_trace, PlayerController::I->transform().position());
        TraceEnd();
    }
    ++_pressFrames;
    if (_pressFrames == 0) {
        if (!ButtonCentre(kRespawnButton, _respawnFingerAt)) {
            _pressFrames = -30;  // not up yet; look again in half a second
            return;
        }
        // A finger on the button, as on a phone, lifted three frames later.
        input.QueueTouch(TouchPhase::Began, 0, _respawnFingerAt);
        TraceBegin("pressRespawn");
        TraceEnd();
    } else if (_pressFrames == 3) {
        input.QueueTouch(TouchPhase::Ended, 0, _respawnFingerAt);
    } else if (_pressFrames > 3 && !IsShown(kDeathScreen)) {
        Begin(Activity::Idle, 0);
    } else if (_pressFrames > 120) {
        _pressFrames = -1;  // the press did not take; press again
    }
}

// ---- Keys ----

void RestlessPlayer::Hold(InputSystem& input, KeyCode key, bool isDown) {
    auto k = static_cast<size_t>(key);
    if (_held[k] == isDown) return;
    _held[k] = isDown;
    if (_tapped[k]) return;  // its tap's down stands for the hold; the up waits for the release
    Send(input, key, isDown);
}

void RestlessPlayer::Tap(InputSystem& input, KeyCode key) {
    auto k = static_cast<size_t>(key);
    if (_held[k] || _tapped[k]) return;
    _tapped[k] = true;
    Send(input, key, true);
}

void RestlessPlayer::Send(InputSystem& input, KeyCode key, bool isDown) {
    // The mouse's buttons go through the pointer too, as a real mouse's do.
    if (key >= KeyCode::Mouse0 && key <= KeyCode::Mouse6)
        input.QueueMouseButton(static_cast<int>(key) - static_cast<int>(KeyCode::Mouse0), isDown);
    else
        input.QueueKey(key, isDown);
}

void RestlessPlayer::ReleaseAll(InputSystem& input) {
    for (int k = 0; k < kKeyCodeCount; ++k) Hold(input, static_cast<KeyCode>(k), false);
    // A press cut short (an arrest, a death) lifts its finger too.
    if (_isHudFingerDown) {
        input.QueueTouch(TouchPhase::Ended, kHudFinger, _hudFingerAt);
        _isHudFingerDown = false;
    }
}

}  // namespace sb
