// A player who never sits still: an input source that plays the game scene through the same input
// path a keyboard, a mouse and a finger use. It walks and runs to places the navigation mesh can
// reach, steering with the mouse; looks around, jumps, crouches, slides, climbs the trial corner's
// wall; switches items with the number keys and the wheel; shoots and slaps people and throws dance
// bombs; presses the HUD's buttons with a finger (the phone and its close button, the selfie view,
// the radio, the dance, the bag); walks to parked cars, gets in with E, drives (throttle,
// steering, handbrake drifts, nitro) and gets out with R; and when the police take it, presses the
// death screen's respawn button.
//
// It reads the scene as a player reads the screen (where things are, whether the death screen is up)
// and decides once a frame, before the frame's input is latched. Its choices come from its own
// generator, seeded by the run's seed, so the same seed and frame time give the same run. Every
// decision worth following goes to the trace as a JSON line.
#pragma once

#include <array>
#include <cstdint>
#include <iosfwd>
#include <vector>

#include "platform/Input.h"
#include "platform/Math.h"
#include "platform/Object.h"

namespace sb {

class GameObject;
class Transform;

// A small generator of our own (SplitMix64), so the bot's draws never shift the game's.
class BotRandom {
public:
    explicit BotRandom(uint64_t seed) : _state(seed) {}
    uint64_t Next();
    float Range(float min, float max);  // [min, max)
    int Range(int min, int max);        // [min, max); min when max <= min
    bool Chance(float probability) { return Range(0.0f, 1.0f) < probability; }

private:
    uint64_t _state;
};

class RestlessPlayer {
public:
    // What it is doing: each activity runs until it is done or its time is up, then another is drawn.
    enum class Activity : uint8_t { Idle, Walk, LookAround, Shoot, ThrowBomb, Slap, GoToCar, Drive, Climb, Respawn, PressHud };

    static constexpr size_t kActivityCount = static_cast<size_t>(Activity::PressHud) + 1;
    static const char* ActivityName(Activity activity);

    RestlessPlayer(uint64_t seed, std::ostream& trace);

    // The input source: queues this frame's input. Called by the input system at the start of a frame.
    void Feed(InputSystem& input);

    Activity activity() const { return _activity; }
    // Frames fed so far.
    int64_t frame() const { return _frame; }
    // How often each activity was started, by Activity's value.
    const std::array<int, kActivityCount>& started() const { return _started; }

private:
    void Begin(Activity activity, float seconds);
    void ChooseOnFoot();
    bool ChooseGoal(Vector3 from, float minLength, float maxLength);
    bool PathTo(Vector3 from, Vector3 to);
    bool ChooseTarget(Vector3 from);
    // A path to the foot of the trial corner's climbing wall, and the way to face it from there.
    bool ChooseWallFoot(Vector3 from);
    GameObject* NearestParkedCar(Vector3 from) const;

    void OnFoot(InputSystem& input);
    void Drive(InputSystem& input);
    void Respawn(InputSystem& input);
    void PressHud(InputSystem& input);
    // Follows the path's corners; false once the last one is reached.
    bool FollowPath(InputSystem& input, Vector3 feet);
    // Turns the view towards a point (yaw always; pitch when `pitch` is set).
    void Aim(InputSystem& input, Vector3 target, bool pitch);
    void Fidget(InputSystem& input);

    void Hold(InputSystem& input, KeyCode key, bool isDown);
    void Tap(InputSystem& input, KeyCode key);
    void ReleaseAll(InputSystem& input);
    void Send(InputSystem& input, KeyCode key, bool isDown);
    void Look(InputSystem& input, float yawDegrees, float pitchDegrees);

    void TraceBegin(const char* what);
    void TraceEnd();

    BotRandom _random;
    std::ostream& _trace;
    int64_t _frame = 0;
    Activity _activity = Activity::Idle;
    float _timeLeft = 0;  // seconds of game time the activity may still take
    std::array<int, kActivityCount> _started{};

    std::array<bool, kKeyCodeCount> _held{};
    std::array<bool, kKeyCodeCount> _tapped{};  // went down last frame, goes up this frame

    std::vector<Vector3> _path;  // corners still to reach, on foot
    size_t _corner = 0;
    Vector3 _goal;
    Vector3 _wallFacing;
    Ref<GameObject> _target;     // who to shoot or slap, the car to walk to
    Ref<GameObject> _camera;     // the first-person view, to aim with
    Vector3 _lastFeet;
    float _stuckSeconds = 0;
    float _reverseSeconds = 0;
    int _pressFrames = 0;        // the respawn button's finger, down this many frames
    Vector2 _respawnFingerAt;
    int _hudPlan = 0;            // which of the HUD's buttons it presses, in turn
    int _hudStep = 0;            // the press it is at
    int _hudFrames = 0;          // frames since that press began (negative: the pause before it)
    bool _isHudFingerDown = false;
    Vector2 _hudFingerAt;
    bool _isRunning = false;
    bool _wasInCar = false;
};

}  // namespace sb
