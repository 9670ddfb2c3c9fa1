// Animation: clips and controllers as data assets, and the Animator component that plays them.
//
// A clip poses bones: child transforms of the animated object found by name ("Head") or by path
// ("Hips/Spine"). Track values are relative to the bone's rest pose (its pose when the animator first
// bound it): position offsets, Euler rotations in degrees applied after the rest rotation, scale
// factors. So one clip fits every body built of the same bone names, whatever its size. Bones are
// found when the controller is bound (at creation, or at first use after the controller changes) and
// again by Rebind; a bone made later is not animated until then.
//
// The game's humanoid clips (assets/animation/clips) animate a standing body whose arms hang down:
//   Hips > Spine > Chest > Neck > Head; Chest > LeftUpperArm > LeftLowerArm > LeftHand (and Right...);
//   Hips > LeftUpperLeg > LeftLowerLeg > LeftFoot (and Right...).
// The first-person bobs (head-bob, item bob) move the object that carries the animator (bone "").
//
// A controller holds parameters (float, int, bool, trigger, with defaults), states (each with a clip)
// and transitions between them on conditions and exit times. Transitions from "Any" are checked
// first, then the current state's own, in file order; the first that holds is taken. A trigger stays
// set until a transition that tests it is taken (or ResetTrigger), so it is consumed once.
//
// The animation system advances every enabled animator on an active object once per frame, after the
// components' Update and before LateUpdate, on game time (scaled) unless the animator asks for
// unscaled time. Clip events fire when the play head passes their time and call an operation
// registered on the components of the animated object.
#pragma once

#include <cassert>
#include <cmath>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Engine.h"
#include "platform/Registry.h"

namespace sb {

enum class AnimatorControllerParameterType { Float, Int, Bool, Trigger };
enum class AnimationTrackProperty { Position, Rotation, Scale };
enum class AnimatorConditionMode { If, IfNot, Greater, Less, Equals, NotEqual };
enum class AnimatorUpdateMode { Normal, UnscaledTime };

}  // namespace sb

SB_ENUM_NAMES(sb::AnimatorControllerParameterType, "Float", "Int", "Bool", "Trigger")
SB_ENUM_NAMES(sb::AnimationTrackProperty, "Position", "Rotation", "Scale")
SB_ENUM_NAMES(sb::AnimatorConditionMode, "If", "IfNot", "Greater", "Less", "Equals", "NotEqual")
SB_ENUM_NAMES(sb::AnimatorUpdateMode, "Normal", "UnscaledTime")

namespace sb {

struct AnimationKey {
    float time = 0;  // seconds from the clip's start
    Vector3 value;
};

// One bone property over time: keyframes (linear between keys, held before the first and after the
// last), or, without keys, a wave: offset + amplitude * sin(2 pi (cycles * t / length + phase)).
// Several tracks on the same bone and property add up (scale tracks multiply).
struct AnimationTrack {
    std::string bone;
    AnimationTrackProperty property = AnimationTrackProperty::Rotation;
    std::vector<AnimationKey> keys;
    Vector3 offset;
    Vector3 amplitude;
    float cycles = 1;  // whole waves per clip length, so a looping clip joins without a jump
    float phase = 0;   // in waves, 0..1

    Vector3 Sample(float time, float clipLength) const;
};

// Calls the operation `functionName` on the components of the animated object that have it (only on
// `component`, a registered type name, when that is given). The argument is taken from the parameter
// matching the operation: intParameter (non-zero for a bool), floatParameter or stringParameter.
struct AnimationEvent {
    float time = 0;
    std::string functionName;
    std::string component;
    float floatParameter = 0;
    int intParameter = 0;
    std::string stringParameter;
};

class AnimationClip : public DataAsset {
public:
    std::string name;
    float length = 1;         // seconds, > 0
    bool isLooping = false;   // wraps at the end; otherwise holds the last pose
    std::vector<AnimationTrack> tracks;
    std::vector<AnimationEvent> events;  // sorted by time at load

    // Checks times against the length and each event's operation against the registry.
    void OnAfterLoad(LoadContext& ctx) override;
    // The same checks for clips built in code; returns the problems, empty when the clip is sound.
    std::vector<std::string> Validate();
};

struct AnimatorControllerParameter {
    std::string name;
    AnimatorControllerParameterType type = AnimatorControllerParameterType::Bool;
    float defaultFloat = 0;
    int defaultInt = 0;
    bool defaultBool = false;
};

// If / IfNot test a bool or trigger; Greater / Less a float or int against the threshold; Equals /
// NotEqual an int.
struct AnimatorCondition {
    std::string parameter;
    AnimatorConditionMode mode = AnimatorConditionMode::If;
    float threshold = 0;
    int parameterIndex = -1;  // resolved at load
};

struct AnimatorTransition {
    std::string from;  // a state name, or "Any"
    std::string to;
    std::vector<AnimatorCondition> conditions;  // all must hold
    bool hasExitTime = false;
    float exitTime = 1;     // normalised time of the source state (1 = the end of its clip)
    float duration = 0.1f;  // cross-fade, seconds of the destination state
    bool canTransitionToSelf = false;  // for "Any" transitions
    int fromIndex = -1;  // resolved at load; -1 for "Any"
    int toIndex = -1;
};

struct AnimatorState {
    std::string name;
    Ref<AnimationClip> clip;  // may be empty: a state that holds the rest pose for one second
    float speed = 1;
};

class AnimatorController : public DataAsset {
public:
    static constexpr std::string_view kAnyState = "Any";

    std::vector<AnimatorControllerParameter> parameters;
    std::vector<AnimatorState> states;
    std::vector<AnimatorTransition> transitions;
    std::string defaultState;  // empty: the first state

    // Resolves names to indices and checks that every name exists and every transition can fire.
    void OnAfterLoad(LoadContext& ctx) override;
    std::vector<std::string> Validate();

    int FindParameter(std::string_view name) const;
    int FindState(std::string_view name) const;
    int defaultStateIndex() const { return _defaultStateIndex; }
    // Every distinct clip of the states, in state order.
    const std::vector<const AnimationClip*>& animationClips() const { return _clips; }
    // Transitions out of a state, "Any" ones first, in file order.
    const std::vector<int>& TransitionsFrom(int state) const { return _transitionsFrom[static_cast<size_t>(state)]; }

private:
    int _defaultStateIndex = 0;
    std::vector<const AnimationClip*> _clips;
    std::vector<std::vector<int>> _transitionsFrom;
};

class Animator : public Component {
public:
    // Play's normalisedTime default: keep the time if already in that state, else start at 0.
    static constexpr float kKeepTime = -INFINITY;

    Ref<AnimatorController> runtimeAnimatorController;
    float speed = 1;
    AnimatorUpdateMode updateMode = AnimatorUpdateMode::Normal;

    // Parameters by name. An unknown name or a type mismatch logs a warning (once per name) and
    // changes nothing. SetBool also sets a trigger; a Get of an unknown name reads the type's zero.
    void SetFloat(std::string_view name, float value);
    void SetInteger(std::string_view name, int value);
    void SetBool(std::string_view name, bool value);
    void SetTrigger(std::string_view name);
    void ResetTrigger(std::string_view name);
    float GetFloat(std::string_view name) const;
    int GetInteger(std::string_view name) const;
    bool GetBool(std::string_view name) const;
    int parameterCount() const;
    const AnimatorControllerParameter& GetParameter(int index) const;

    // Jumps to a state (cancelling a cross-fade) at a normalised time. Layer -1 and 0 are the only layer.
    void Play(std::string_view stateName, int layer = -1, float normalizedTime = kKeepTime);
    // Every parameter back to its default, bones back to their rest pose and found again by name,
    // the default state from its start.
    void Rebind();

    std::string_view GetCurrentStateName() const;
    bool IsInState(std::string_view stateName) const { return GetCurrentStateName() == stateName; }
    bool IsInTransition() const { Refresh(); return _next >= 0; }
    // Time in the current state divided by its clip length; grows past 1 as a looping clip repeats.
    float GetCurrentNormalizedTime() const;
    // The controller's clips, each with its name and length. Empty without a controller.
    const std::vector<const AnimationClip*>& clips() const;
    const AnimationClip* FindClip(std::string_view name) const;

    // Advances by `deltaTime` seconds (before speed): states, transitions, events, then the pose.
    // The animation system calls it every frame; code may call it to step an animator by hand.
    void Step(float deltaTime);

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

    // Operations a scene can bind (a string argument names the parameter or state).
    void SetTriggerOp(std::string name) { SetTrigger(name); }
    void ResetTriggerOp(std::string name) { ResetTrigger(name); }
    void PlayOp(std::string name) { Play(name, -1, 0); }

private:
    struct Bone {
        Ref<GameObject> object;
        Vector3 restPosition;
        Quaternion restRotation;
        Vector3 restScale{1, 1, 1};
        // Pose being built this step, relative to rest.
        Vector3 position, euler, scale{1, 1, 1};
        Vector3 nextPosition, nextEuler, nextScale{1, 1, 1};
    };
    struct BoundEvent {
        Ref<Component> target;
        const OperationInfo* operation = nullptr;
        OperationArg arg;
    };
    struct ClipBinding {
        const AnimationClip* clip = nullptr;
        std::vector<int> trackBones;   // bone slot per track, -1 when the bone is missing
        std::vector<size_t> eventBegin;  // per event, a range in _events
        std::vector<size_t> eventEnd;
    };
    union ParamValue {
        float f;
        int i;
        bool b;
    };

    bool EnsureBound();
    // Binds a controller assigned since the last call; reads go through it so they see the new one.
    void Refresh() const {
        if (runtimeAnimatorController.Get() != _bound) const_cast<Animator*>(this)->Bind();
    }
    void Bind();
    // With `warn`, an event that no component of the object takes is reported (once).
    void BindEvents(bool warn);
    void RestorePose();
    void ResetParameters();
    void EnterState(int state, float normalizedTime);
    int FindParameterChecked(std::string_view name, AnimatorControllerParameterType type, bool allowTrigger) const;
    void Warn(std::string_view name, const std::string& what) const;
    bool ConditionsHold(const AnimatorTransition& t) const;
    bool ExitTimeReached(const AnimatorTransition& t, float prevTime, float time, bool includeFrom) const;
    bool TryTransitions(float prevTime, bool includeFrom);
    // Fires the events of a state's clip passed between two times; false if a callback changed the state.
    bool FireEvents(int state, float from, float to, bool includeFrom);
    ClipBinding* BindingFor(int state);
    float StateLength(int state) const;
    float ClipTime(int state, float time) const;
    void SamplePose(int state, float time, bool intoNext);
    void ApplyPose(float blend);

    const AnimatorController* _bound = nullptr;
    std::vector<ParamValue> _params;
    std::vector<Bone> _bones;
    std::vector<ClipBinding> _clipBindings;   // one per controller clip
    std::vector<int> _stateBinding;           // clip binding per state, -1 for an empty state
    std::vector<BoundEvent> _events;
    int _current = -1;
    float _time = 0;  // seconds in the current state (after speeds)
    bool _justEntered = false;
    int _next = -1;   // destination of a running cross-fade
    float _nextTime = 0;
    bool _nextJustEntered = false;
    float _fadeElapsed = 0, _fadeDuration = 0;
    unsigned _stateSerial = 0;  // grows at every state change, so event callbacks that change it are seen
    bool _isRegistered = false;
    size_t _componentCount = 0;  // events are bound again when components come or go
    bool _eventsChecked = false;
    mutable std::vector<std::string> _warned;
};

// Advances every enabled animator once per frame.
class AnimationSystem : public EngineModule {
public:
    void Update() override;
    ProfileStage profileStage() const override { return ProfileStage::Animation; }

    void Add(Animator* a);
    void Remove(Animator* a);
    size_t animatorCount() const { return _animators.size() - _holes; }

private:
    std::vector<Animator*> _animators;
    size_t _holes = 0;
    bool _iterating = false;
};

void RegisterAnimationTypes();

}  // namespace sb
