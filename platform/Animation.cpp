/*
 * Plays keyed or wave-driven clips on a tree of transforms through a state machine. Validation at
 * load turns names into indices, and the stepping code works from those. Bind records each
 * animated bone's rest pose and ties tracks and events to their targets. Each frame
 * AnimationSystem::Update steps its animators: a step advances the play heads, fires the events
 * passed, tries transitions and writes the pose as an offset from rest. An event callback may
 * change the state in the middle of a step, so _stateSerial, raised when a state is entered or a
 * fade begins, tells the running step to stop.
 */
#include "platform/Animation.h"

#include <algorithm>
#include <cmath>

#include "platform/Log.h"
#include "platform/Time.h"

namespace sb {

namespace {

bool IsFinite(float v) { return std::isfinite(v); }

// A bone by name anywhere below `root` (depth first), by path when the name holds a '/', or the
// root itself for an empty name.
Transform* FindBone(Transform& root, std::string_view name) {
    if (name.empty()) return &root;
    if (name.find('/') != std::string_view::npos) return root.Find(name);
    // A child is tested before its own subtree, and that subtree before the next sibling, so of
    // several bones with one name the first in this order is used.
    for (Transform* child : root.children()) {
        if (child->gameObject()->name == name) return child;
        if (Transform* t = FindBone(*child, name)) return t;
    }
    return nullptr;
}

// ConditionsHold counts on these pairings: Equals and NotEqual read the integer value without
// looking at the parameter's type, so Validate has to report them on a Float.
bool ModeFits(AnimatorControllerParameterType type, AnimatorConditionMode mode) {
    using T = AnimatorControllerParameterType;
    using M = AnimatorConditionMode;
    switch (type) {
    case T::Bool: return mode == M::If || mode == M::IfNot;
    case T::Trigger: return mode == M::If;
    case T::Float: return mode == M::Greater || mode == M::Less;
    case T::Int: return mode == M::Greater || mode == M::Less || mode == M::Equals || mode == M::NotEqual;
    }
    return false;
}

// The enum value is the index into the table, so the names must stand in the order of the
// enumerators.
std::string_view ModeName(AnimatorConditionMode m) { return EnumNames<AnimatorConditionMode>::names[static_cast<size_t>(m)]; }
std::string_view TypeName(AnimatorControllerParameterType t) {
    return EnumNames<AnimatorControllerParameterType>::names[static_cast<size_t>(t)];
}

}  // namespace

// ---- Clips ----

Vector3 AnimationTrack::Sample(float time, float clipLength) const {
    // A track without keys is a sine wave whose phase is counted in whole turns. With 2 cycles in
    // a 4 s clip and phase 0, time 0.5 gives a quarter turn, so the result is offset + amplitude.
    if (keys.empty()) {
        float a = 2.0f * kPi * (cycles * time / clipLength + phase);
        return offset + amplitude * std::sin(a);
    }
    // The first key's value holds before its time and the last key's value after its own, so a
    // track need not cover the whole clip.
    if (time <= keys.front().time) return keys.front().value;
    for (size_t i = 1; i < keys.size(); ++i) {
        // The keys are in time order, so the first key not before `time` ends the segment. Between
        // value 0 at 1 s and value 8 at 3 s, time 1.5 gives u = 0.25 and the value 2.
        if (time <= keys[i].time) {
            const AnimationKey& a = keys[i - 1];
            const AnimationKey& b = keys[i];
            float span = b.time - a.time;
            float u = span > 0 ? (time - a.time) / span : 1.0f;
            return Vector3::LerpUnclamped(a.value, b.value, u);
        }
    }
    return keys.back().value;
}

// Collects every problem instead of stopping at the first, and also sorts the events, so it
// changes the clip as well as checking it.
std::vector<std::string> AnimationClip::Validate() {
    std::vector<std::string> problems;
    if (!IsFinite(length) || length <= 0) problems.push_back("length must be a positive number of seconds");
    // With an unusable length the end becomes 0, so the checks below can still run; they then
    // report every time other than 0.
    float end = IsFinite(length) && length > 0 ? length : 0;
    for (size_t i = 0; i < tracks.size(); ++i) {
        const AnimationTrack& t = tracks[i];
        std::string where = "tracks[" + std::to_string(i) + "]";
        // With 1.5 cycles, for example, the wave ends half a turn away from where the next loop
        // starts.
        if (t.keys.empty() && t.cycles != std::floor(t.cycles) && isLooping)
            problems.push_back(where + ": a looping clip's wave needs whole cycles, or the loop jumps");
        for (size_t k = 0; k < t.keys.size(); ++k) {
            float kt = t.keys[k].time;
            if (!IsFinite(kt) || kt < 0 || kt > end)
                problems.push_back(where + ".keys[" + std::to_string(k) + "]: time outside the clip (0 to length)");
            else if (k > 0 && kt < t.keys[k - 1].time)
                problems.push_back(where + ".keys[" + std::to_string(k) + "]: keys must be in time order");
        }
    }
    // FireEvents walks the list in order, so sorting makes events fire by time within a loop, and
    // the stable sort keeps authored order for events at the same instant. The indices in the
    // messages below are positions after sorting.
    std::stable_sort(events.begin(), events.end(), [](const AnimationEvent& a, const AnimationEvent& b) { return a.time < b.time; });
    for (size_t i = 0; i < events.size(); ++i) {
        const AnimationEvent& e = events[i];
        std::string where = "events[" + std::to_string(i) + "] (\"" + e.functionName + "\")";
        // At the very end of a looping clip an event would be the same instant as the next start.
        if (!IsFinite(e.time) || e.time < 0 || e.time > end || (isLooping && e.time >= end))
            problems.push_back(where + ": time outside the clip");
        if (e.functionName.empty()) problems.push_back(where + ": needs a functionName");
        // An event that names no component can't be checked here, because its receivers depend on
        // the animated object; BindEvents warns about it at the first step instead.
        if (!e.component.empty()) {
            const TypeInfo* type = Registry::Get().Find(e.component);
            if (!type || type->kind != TypeInfo::Kind::Component)
                problems.push_back(where + ": unknown component type \"" + e.component + "\"");
            else if (!type->FindOperation(e.functionName))
                problems.push_back(where + ": \"" + e.component + "\" has no operation \"" + e.functionName + "\"");
        }
    }
    return problems;
}

void AnimationClip::OnAfterLoad(LoadContext& ctx) {
    for (auto& p : Validate()) ctx.Error(p);
}

// ---- Controllers ----

int AnimatorController::FindParameter(std::string_view n) const {
    for (size_t i = 0; i < parameters.size(); ++i)
        if (parameters[i].name == n) return static_cast<int>(i);
    return -1;
}

int AnimatorController::FindState(std::string_view n) const {
    for (size_t i = 0; i < states.size(); ++i)
        if (states[i].name == n) return static_cast<int>(i);
    return -1;
}

// Besides reporting problems, this fills the indices and lists that animators run on: the default
// state, the ends of each transition, the parameter of each condition, the distinct clips and the
// transitions leaving each state. After a change to the parameters, states or transitions it must
// run again before an animator binds, or the indices point at old entries.
std::vector<std::string> AnimatorController::Validate() {
    std::vector<std::string> problems;
    for (size_t i = 0; i < parameters.size(); ++i) {
        const auto& p = parameters[i];
        // FindParameter returns the first match, so of two equal names only the later one is
        // reported. The states below are checked the same way.
        if (p.name.empty()) problems.push_back("parameters[" + std::to_string(i) + "]: needs a name");
        else if (FindParameter(p.name) != static_cast<int>(i)) problems.push_back("parameters[" + std::to_string(i) + "]: \"" + p.name + "\" twice");
    }
    if (states.empty()) problems.push_back("states: a controller needs at least one state");
    for (size_t i = 0; i < states.size(); ++i) {
        const auto& s = states[i];
        std::string where = "states[" + std::to_string(i) + "]";
        if (s.name.empty()) problems.push_back(where + ": needs a name");
        else if (s.name == kAnyState) problems.push_back(where + ": \"Any\" is reserved for transitions from every state");
        else if (FindState(s.name) != static_cast<int>(i)) problems.push_back(where + ": \"" + s.name + "\" twice");
        if (!IsFinite(s.speed) || s.speed < 0) problems.push_back(where + ": speed must be 0 or more");
    }
    // The first state is the default when none is named, and also when the named one does not
    // exist.
    _defaultStateIndex = 0;
    if (!defaultState.empty()) {
        int d = FindState(defaultState);
        if (d < 0) problems.push_back("defaultState: no state \"" + defaultState + "\"");
        else _defaultStateIndex = d;
    }
    for (size_t i = 0; i < transitions.size(); ++i) {
        auto& t = transitions[i];
        std::string where = "transitions[" + std::to_string(i) + "] (" + t.from + " -> " + t.to + ")";
        // A fromIndex of -1 stands both for "Any" and for an unknown state. The lists built below
        // tell them apart by the name and leave unknown ones out, so in TryTransitions a negative
        // fromIndex means "Any".
        t.fromIndex = t.from == kAnyState ? -1 : FindState(t.from);
        if (t.from != kAnyState && t.fromIndex < 0) problems.push_back(where + ": no state \"" + t.from + "\"");
        t.toIndex = FindState(t.to);
        if (t.toIndex < 0) problems.push_back(where + ": no state \"" + t.to + "\"");
        if (!t.hasExitTime && t.conditions.empty()) problems.push_back(where + ": needs a condition or an exit time, or it never fires");
        if (!IsFinite(t.exitTime) || t.exitTime < 0) problems.push_back(where + ": exitTime must be 0 or more");
        if (!IsFinite(t.duration) || t.duration < 0) problems.push_back(where + ": duration must be 0 or more seconds");
        for (size_t c = 0; c < t.conditions.size(); ++c) {
            auto& cond = t.conditions[c];
            cond.parameterIndex = FindParameter(cond.parameter);
            std::string cw = where + ".conditions[" + std::to_string(c) + "]";
            if (cond.parameterIndex < 0) {
                problems.push_back(cw + ": no parameter \"" + cond.parameter + "\"");
                continue;
            }
            auto type = parameters[static_cast<size_t>(cond.parameterIndex)].type;
            if (!ModeFits(type, cond.mode))
                problems.push_back(cw + ": \"" + std::string(ModeName(cond.mode)) + "\" does not apply to the " +
                                   std::string(TypeName(type)) + " \"" + cond.parameter + "\"");
        }
    }
    // Each clip is listed once, however many states share it, so Bind resolves its tracks and
    // events only once.
    _clips.clear();
    for (const auto& s : states)
        if (const AnimationClip* c = s.clip.Get())
            if (std::find(_clips.begin(), _clips.end(), c) == _clips.end()) _clips.push_back(c);
    // TryTransitions takes the first entry that passes, so the order here is the priority:
    // transitions from "Any" come before the state's own, each group in authored order. With
    // transition 0 from A to B and transition 1 from "Any" to C, the list of A is 1, 0.
    // Transitions to an unknown state are left out.
    _transitionsFrom.assign(states.size(), {});
    for (size_t s = 0; s < states.size(); ++s) {
        for (size_t i = 0; i < transitions.size(); ++i)
            if (transitions[i].from == kAnyState && transitions[i].toIndex >= 0) _transitionsFrom[s].push_back(static_cast<int>(i));
        for (size_t i = 0; i < transitions.size(); ++i)
            if (transitions[i].fromIndex == static_cast<int>(s) && transitions[i].toIndex >= 0) _transitionsFrom[s].push_back(static_cast<int>(i));
    }
    return problems;
}

void AnimatorController::OnAfterLoad(LoadContext& ctx) {
    for (auto& p : Validate()) ctx.Error(p);
}

// ---- Animator: binding ----

void Animator::Awake() { Bind(); }

void Animator::OnEnable() {
    if (!Engine::HasCurrent()) return;
    if (auto* system = Engine::Current().FindModule<AnimationSystem>()) {
        system->Add(this);
        _isRegistered = true;
    }
}

void Animator::OnDisable() {
    if (!_isRegistered) return;
    // OnDestroy calls this method too, so the flag makes a second call return early. It also
    // covers an animator that was enabled without an engine or an animation system and was never
    // added.
    _isRegistered = false;
    if (auto* system = Engine::Current().FindModule<AnimationSystem>()) system->Remove(this);
}

void Animator::OnDestroy() { OnDisable(); }

bool Animator::EnsureBound() {
    // Only the controller's identity is compared, so assigning another controller binds it at the
    // next use, while editing the bound one in place needs Rebind.
    if (runtimeAnimatorController.Get() != _bound) Bind();
    return _bound && _current >= 0;
}

// The rest pose is what the transforms held when Bind captured them. Bones whose object is gone
// are skipped.
void Animator::RestorePose() {
    for (Bone& b : _bones) {
        GameObject* g = b.object.Get();
        if (!g) continue;
        Transform& t = g->transform();
        t.SetLocalPosition(b.restPosition);
        t.SetLocalRotation(b.restRotation);
        t.SetLocalScale(b.restScale);
    }
}

void Animator::Bind() {
    // This must come before the bones are cleared. The capture below reads the current transforms,
    // so a bone resting at 1 and animated by 0.5 would otherwise be captured at 1.5, and the
    // offset would grow with each bind.
    RestorePose();
    _bones.clear();
    // The clip bindings are kept, their lists emptied, so that binding the same controller again (a
    // pooled officer's rebind, a held item's) allocates nothing.
    for (ClipBinding& cb : _clipBindings) cb.trackBones.clear();
    _stateBinding.clear();
    _events.clear();
    _params.clear();
    _current = -1;
    _next = -1;
    _bound = runtimeAnimatorController.Get();
    if (!_bound || _bound->states.empty()) {
        _clipBindings.clear();
        // The controller may have been taken away inside an event callback. The new serial makes
        // the FireEvents pass that made the call return before it touches the bindings cleared
        // here.
        ++_stateSerial;
        return;
    }
    const AnimatorController& c = *_bound;
    _clipBindings.resize(c.animationClips().size());
    for (size_t ci = 0; ci < c.animationClips().size(); ++ci) {
        ClipBinding& cb = _clipBindings[ci];
        cb.clip = c.animationClips()[ci];
        for (const AnimationTrack& track : cb.clip->tracks) {
            int slot = -1;
            Transform* t = FindBone(transform(), track.bone);
            if (t) {
                // Tracks that move the same bone, in one clip or in several, share one entry, so
                // its rest pose is captured once and their values are combined in SamplePose.
                for (size_t b = 0; b < _bones.size(); ++b)
                    if (_bones[b].object.Get() == t->gameObject()) slot = static_cast<int>(b);
                if (slot < 0) {
                    Bone bone;
                    bone.object = t->gameObject();
                    bone.restPosition = t->localPosition();
                    bone.restRotation = t->localRotation();
                    bone.restScale = t->localScale();
                    _bones.push_back(bone);
                    slot = static_cast<int>(_bones.size()) - 1;
                }
            } else {
                Warn(track.bone, "bone (in the clip \"" + cb.clip->name + "\") not found under the animated object");
            }
            // A missing bone still adds its -1, which keeps trackBones parallel to the clip's
            // tracks; SamplePose skips such a track and the rest of the clip plays.
            cb.trackBones.push_back(slot);
        }
    }
    for (const AnimatorState& s : c.states) {
        const AnimationClip* clip = s.clip.Get();
        int index = -1;
        for (size_t ci = 0; ci < _clipBindings.size(); ++ci)
            if (_clipBindings[ci].clip == clip) index = static_cast<int>(ci);
        // A state without a clip gets -1, and BindingFor turns that into null.
        _stateBinding.push_back(clip ? index : -1);
    }
    // Receivers may still be added to the object after this, so missing ones are not reported yet;
    // Step binds the events again with warnings on.
    BindEvents(false);
    ResetParameters();
    EnterState(c.defaultStateIndex(), 0);
}

// Puts the receivers of all clip events into one flat list, where event e of a clip owns the range
// from eventBegin[e] up to, but not including, eventEnd[e]. Three events with 1, 0 and 2 receivers
// get the ranges 0-1, 1-1 and 1-3.
void Animator::BindEvents(bool warn) {
    _events.clear();
    _eventsChecked = warn;
    // Step compares this count with the current one and binds again when they differ.
    _componentCount = gameObject()->components().size();
    for (ClipBinding& cb : _clipBindings) {
        cb.eventBegin.clear();
        cb.eventEnd.clear();
        for (const AnimationEvent& e : cb.clip->events) {
            cb.eventBegin.push_back(_events.size());
            for (const auto& comp : gameObject()->components()) {
                const TypeInfo* type = Registry::Get().FindFor(*comp);
                // An event that names no component goes to every component of the object that has
                // the operation, so one event can make several calls.
                if (!type || (!e.component.empty() && type->name != e.component)) continue;
                const OperationInfo* op = type->FindOperation(e.functionName);
                if (!op) continue;
                BoundEvent b;
                b.target = comp.get();
                b.operation = op;
                // The operation's argument type decides which authored parameter is passed. A bool
                // has none of its own and is true when intParameter is not 0; an operation outside
                // these cases gets the argument as it was constructed.
                switch (op->argIndex) {
                case 1: b.arg = e.intParameter != 0; break;
                case 2: b.arg = e.intParameter; break;
                case 3: b.arg = e.floatParameter; break;
                case 4: b.arg = e.stringParameter; break;
                default: break;
                }
                _events.push_back(std::move(b));
            }
            // An empty range means that nothing took the event.
            if (warn && _events.size() == cb.eventBegin.back())
                Warn(e.functionName, "no component of the animated object takes this event of the clip \"" + cb.clip->name + "\"");
            cb.eventEnd.push_back(_events.size());
        }
    }
}

void Animator::ResetParameters() {
    _params.assign(_bound ? _bound->parameters.size() : 0, ParamValue{});
    if (!_bound) return;
    for (size_t i = 0; i < _params.size(); ++i) {
        const auto& p = _bound->parameters[i];
        switch (p.type) {
        case AnimatorControllerParameterType::Float: _params[i].f = p.defaultFloat; break;
        case AnimatorControllerParameterType::Int: _params[i].i = p.defaultInt; break;
        case AnimatorControllerParameterType::Bool: _params[i].b = p.defaultBool; break;
        // A trigger starts lowered whatever default was authored.
        case AnimatorControllerParameterType::Trigger: _params[i].b = false; break;
        }
    }
}

// Also puts the parameters back to their defaults and starts the default state from its beginning,
// even when the controller is unchanged.
void Animator::Rebind() {
    // Bind puts the old bones back at rest first, so their rest poses are captured again unchanged.
    _bound = nullptr;
    Bind();
}

// Makes `state` current at once and drops any running fade. The start is given as a fraction, so
// 0.5 in a 2 s clip begins at 1 s, and negative values begin at 0. Setting _justEntered lets the
// next step also fire events that lie exactly at the start time.
void Animator::EnterState(int state, float normalizedTime) {
    _current = state;
    _time = std::max(0.0f, normalizedTime) * StateLength(state);
    _justEntered = true;
    _next = -1;
    _fadeElapsed = _fadeDuration = 0;
    ++_stateSerial;
}

// ---- Animator: parameters ----

void Animator::Warn(std::string_view name, const std::string& what) const {
    // Name and message together form the key, so each distinct problem is logged once per
    // animator. Setters may be called every frame and would otherwise fill the log.
    std::string key(name);
    key += '|';
    key += what;
    if (std::find(_warned.begin(), _warned.end(), key) != _warned.end()) return;
    _warned.push_back(key);
    Log::Warning("Animator on \"" + gameObject()->name + "\": \"" + std::string(name) + "\": " + what);
}

int Animator::FindParameterChecked(std::string_view name, AnimatorControllerParameterType type, bool allowTrigger) const {
    Refresh();
    if (!_bound) {
        Warn(name, "no animation controller");
        return -1;
    }
    int i = _bound->FindParameter(name);
    if (i < 0) {
        Warn(name, "no such parameter");
        return -1;
    }
    auto actual = _bound->parameters[static_cast<size_t>(i)].type;
    // A trigger is kept in the same bool member as a Bool parameter, so SetBool and GetBool may
    // use one; they are the callers that pass allowTrigger.
    if (actual != type && !(allowTrigger && actual == AnimatorControllerParameterType::Trigger)) {
        Warn(name, "the parameter is a " + std::string(TypeName(actual)) + ", not a " + std::string(TypeName(type)));
        return -1;
    }
    return i;
}

void Animator::SetFloat(std::string_view name, float value) {
    int i = FindParameterChecked(name, AnimatorControllerParameterType::Float, false);
    if (i >= 0) _params[static_cast<size_t>(i)].f = value;
}

void Animator::SetInteger(std::string_view name, int value) {
    int i = FindParameterChecked(name, AnimatorControllerParameterType::Int, false);
    if (i >= 0) _params[static_cast<size_t>(i)].i = value;
}

void Animator::SetBool(std::string_view name, bool value) {
    int i = FindParameterChecked(name, AnimatorControllerParameterType::Bool, true);
    if (i >= 0) _params[static_cast<size_t>(i)].b = value;
}

void Animator::SetTrigger(std::string_view name) {
    int i = FindParameterChecked(name, AnimatorControllerParameterType::Trigger, false);
    if (i >= 0) _params[static_cast<size_t>(i)].b = true;
}

void Animator::ResetTrigger(std::string_view name) {
    int i = FindParameterChecked(name, AnimatorControllerParameterType::Trigger, false);
    if (i >= 0) _params[static_cast<size_t>(i)].b = false;
}

float Animator::GetFloat(std::string_view name) const {
    int i = FindParameterChecked(name, AnimatorControllerParameterType::Float, false);
    return i >= 0 ? _params[static_cast<size_t>(i)].f : 0.0f;
}

int Animator::GetInteger(std::string_view name) const {
    int i = FindParameterChecked(name, AnimatorControllerParameterType::Int, false);
    return i >= 0 ? _params[static_cast<size_t>(i)].i : 0;
}

bool Animator::GetBool(std::string_view name) const {
    int i = FindParameterChecked(name, AnimatorControllerParameterType::Bool, true);
    return i >= 0 && _params[static_cast<size_t>(i)].b;
}

int Animator::parameterCount() const {
    Refresh();
    return _bound ? static_cast<int>(_bound->parameters.size()) : 0;
}

const AnimatorControllerParameter& Animator::GetParameter(int index) const {
    assert(_bound && index >= 0 && index < parameterCount() && "parameter index out of range");
    return _bound->parameters[static_cast<size_t>(index)];
}

// ---- Animator: states ----

void Animator::Play(std::string_view stateName, int layer, float normalizedTime) {
    if (!EnsureBound()) {
        Warn(stateName, "no animation controller to play a state of");
        return;
    }
    // Layers below 0 are accepted along with 0, so callers can pass -1 for the layer, as Melee
    // does.
    if (layer > 0) {
        Warn(stateName, "controllers have one layer (0)");
        return;
    }
    int s = _bound->FindState(stateName);
    if (s < 0) {
        Warn(stateName, "no such state");
        return;
    }
    // Without an explicit time, asking for the state that is already playing leaves it running, so
    // this may be called every frame. During a fade, or for another state, it starts at 0. An
    // explicit time re-enters the state even when it is current.
    if (normalizedTime == kKeepTime) {
        if (s == _current && _next < 0) return;
        normalizedTime = 0;
    }
    EnterState(s, normalizedTime);
}

std::string_view Animator::GetCurrentStateName() const {
    Refresh();
    if (!_bound || _current < 0) return {};
    return _bound->states[static_cast<size_t>(_current)].name;
}

float Animator::GetCurrentNormalizedTime() const {
    Refresh();
    if (!_bound || _current < 0) return 0;
    // The time is not wrapped at the end of a loop, so a 2 s clip whose play head is at 5 s gives
    // 2.5: two whole loops and a half.
    return _time / StateLength(_current);
}

const std::vector<const AnimationClip*>& Animator::clips() const {
    static const std::vector<const AnimationClip*> kNone;
    // Reads the assigned controller rather than the bound one, so the clips can be listed before
    // anything is bound.
    const AnimatorController* c = runtimeAnimatorController.Get();
    return c ? c->animationClips() : kNone;
}

const AnimationClip* Animator::FindClip(std::string_view name) const {
    for (const AnimationClip* c : clips())
        if (c->name == name) return c;
    return nullptr;
}

float Animator::StateLength(int state) const {
    const AnimationClip* clip = _bound->states[static_cast<size_t>(state)].clip.Get();
    // A state without a clip counts as 1 s long, so exit times still work there: an exitTime of
    // 0.5 is reached after half a second at speed 1.
    return clip ? clip->length : 1.0f;
}

float Animator::ClipTime(int state, float time) const {
    const AnimationClip* clip = _bound->states[static_cast<size_t>(state)].clip.Get();
    if (!clip) return 0;
    // At 5 s a looping 2 s clip is sampled at 1 s, while one that does not loop stays on its last
    // frame at 2 s.
    if (clip->isLooping) return std::fmod(std::max(0.0f, time), clip->length);
    return std::clamp(time, 0.0f, clip->length);
}

Animator::ClipBinding* Animator::BindingFor(int state) {
    int b = _stateBinding[static_cast<size_t>(state)];
    return b >= 0 ? &_clipBindings[static_cast<size_t>(b)] : nullptr;
}

// ---- Animator: stepping ----

bool Animator::ConditionsHold(const AnimatorTransition& t) const {
    // Every condition has to hold. An empty list holds too, which is how a transition with only an
    // exit time fires.
    for (const auto& c : t.conditions) {
        const ParamValue& v = _params[static_cast<size_t>(c.parameterIndex)];
        bool isInt = _bound->parameters[static_cast<size_t>(c.parameterIndex)].type == AnimatorControllerParameterType::Int;
        bool ok = false;
        switch (c.mode) {
        case AnimatorConditionMode::If: ok = v.b; break;
        case AnimatorConditionMode::IfNot: ok = !v.b; break;
        case AnimatorConditionMode::Greater: ok = isInt ? static_cast<float>(v.i) > c.threshold : v.f > c.threshold; break;
        case AnimatorConditionMode::Less: ok = isInt ? static_cast<float>(v.i) < c.threshold : v.f < c.threshold; break;
        // The threshold is a float, so for equality it is rounded to the nearest whole number: 2.6
        // is compared as 3.
        case AnimatorConditionMode::Equals: ok = v.i == static_cast<int>(std::lround(c.threshold)); break;
        case AnimatorConditionMode::NotEqual: ok = v.i != static_cast<int>(std::lround(c.threshold)); break;
        }
        if (!ok) return false;
    }
    return true;
}

bool Animator::ExitTimeReached(const AnimatorTransition& t, float prevTime, float time, bool includeFrom) const {
    if (!t.hasExitTime) return true;
    float length = StateLength(_current);
    float prevN = prevTime / length, n = time / length;
    const AnimationClip* clip = _bound->states[static_cast<size_t>(_current)].clip.Get();
    // Without looping, or with an exitTime of 1 or more, the exit stays open once reached, so the
    // conditions may come true later.
    if (!clip || !clip->isLooping || t.exitTime >= 1) return n >= t.exitTime;
    // A looping state offers the exit once per loop, when its play head passes exitTime.
    float crossing = std::floor(n - t.exitTime) + t.exitTime;
    // With exitTime 0.75, a step from 1.7 to 1.8 loops has its last crossing at 1.75 and passes.
    // From 1.8 to 1.9 the crossing is still 1.75, already behind, so the exit is closed until
    // 2.75. Before the first crossing the value is negative. includeFrom admits a crossing exactly
    // where the state was entered, such as an exitTime of 0.
    return crossing >= 0 && (crossing > prevN || (includeFrom && crossing >= prevN));
}

bool Animator::TryTransitions(float prevTime, bool includeFrom) {
    for (int ti : _bound->TransitionsFrom(_current)) {
        const AnimatorTransition& t = _bound->transitions[static_cast<size_t>(ti)];
        // Otherwise a transition from "Any" would enter its own target again on every step while
        // its conditions hold.
        if (t.fromIndex < 0 && t.toIndex == _current && !t.canTransitionToSelf) continue;
        if (!ExitTimeReached(t, prevTime, _time, includeFrom) || !ConditionsHold(t)) continue;
        // Only the transition that is taken lowers its triggers. One raised while no transition
        // can use it stays raised until a later step takes it or ResetTrigger lowers it.
        for (const auto& c : t.conditions)
            if (_bound->parameters[static_cast<size_t>(c.parameterIndex)].type == AnimatorControllerParameterType::Trigger)
                _params[static_cast<size_t>(c.parameterIndex)].b = false;
        // Without a duration the switch is immediate. Otherwise the old state stays current and
        // keeps advancing beside the new one until Step finds the fade complete.
        if (t.duration <= 0) {
            EnterState(t.toIndex, 0);
        } else {
            _next = t.toIndex;
            _nextTime = 0;
            _nextJustEntered = true;
            _fadeElapsed = 0;
            _fadeDuration = t.duration;
            ++_stateSerial;
        }
        return true;
    }
    return false;
}

// Calls the receivers of the events the play head passed between `from` and `to`. Returns false as
// soon as a callback has changed the state; the caller must then leave the rest of its step
// undone, since the times it holds belong to the old state.
bool Animator::FireEvents(int state, float from, float to, bool includeFrom) {
    ClipBinding* cb = BindingFor(state);
    if (!cb || cb->clip->events.empty() || to < from) return true;
    const AnimationClip& clip = *cb->clip;
    const unsigned serial = _stateSerial;
    const std::vector<AnimationEvent>& events = clip.events;
    auto fire = [&](size_t e) {
        for (size_t i = cb->eventBegin[e]; i < cb->eventEnd[e]; ++i) {
            BoundEvent& b = _events[i];
            if (Component* target = b.target.Get()) b.operation->call(*target, b.arg);
            // A callback that changed the state (or the controller) ends this pass: `cb` may be gone.
            if (_stateSerial != serial) return false;
        }
        return true;
    };
    // The start is left out and the end included, so an event on the border of two steps fires
    // once: at 0.5 it fires in the step from 0.4 to 0.5, not in the one from 0.5 to 0.6. The first
    // step after entering includes its start, or an event at time 0 would be missed.
    auto passes = [&](float t) { return (t > from || (includeFrom && t >= from)) && t <= to; };
    if (!clip.isLooping) {
        for (size_t e = 0; e < events.size(); ++e)
            if (passes(events[e].time) && !fire(e)) return false;
        return true;
    }
    // Each loop the play head went through; a long step on a short clip fires the last few only.
    float first = std::floor(from / clip.length), last = std::floor(to / clip.length);
    // In a 2 s clip, a step from 3.5 to 4.5 s covers loops 1 and 2, so an event at 0.2 is tried at
    // 2.2 and 4.2, and only 4.2 passes. The limit leaves at most 17 loops: a step from 0 to 100 s
    // in a 1 s clip starts at loop 84.
    first = std::max(first, last - 16);
    for (float k = first; k <= last; ++k)
        for (size_t e = 0; e < events.size(); ++e)
            if (passes(k * clip.length + events[e].time) && !fire(e)) return false;
    return true;
}

void Animator::Step(float deltaTime) {
    if (!EnsureBound()) return;
    // Bound again at the first step too: components added after the animator are there by then.
    if (!_eventsChecked || gameObject()->components().size() != _componentCount) BindEvents(true);
    // A negative speed acts as 0, so the play heads never run backwards, which the event ranges
    // rely on.
    const float d = std::max(0.0f, deltaTime * speed);
    const auto& states = _bound->states;
    // During a fade both states advance and fire events, and no transition is tried, so a fade
    // that has begun runs to its end unless Play or a new bind replaces it.
    if (_next >= 0) {
        float prev = _time, prevNext = _nextTime;
        // The flags are copied and lowered before any event fires. A callback that enters a state
        // raises _justEntered again, and lowering it afterwards would lose the events at that
        // state's start.
        bool entered = _justEntered, nextEntered = _nextJustEntered;
        _justEntered = _nextJustEntered = false;
        _time += d * states[static_cast<size_t>(_current)].speed;
        _nextTime += d * states[static_cast<size_t>(_next)].speed;
        int next = _next;
        // The outgoing state's events fire first. If either pass reports a change, the fade is not
        // advanced, because its values may already belong to something else.
        if (FireEvents(_current, prev, _time, entered) && FireEvents(next, prevNext, _nextTime, nextEntered)) {
            _fadeElapsed += d;
            // The incoming state keeps the time it reached during the fade, so its motion goes on
            // without a jump.
            if (_fadeElapsed >= _fadeDuration) {
                _current = _next;
                _time = _nextTime;
                _next = -1;
            }
        }
    } else {
        float prev = _time;
        bool entered = _justEntered;
        _justEntered = false;
        _time += d * states[static_cast<size_t>(_current)].speed;
        // Transitions are tried only if no callback changed the state. A state entered here is
        // posed at its start in this same step, and events at its start fire in the next one.
        if (FireEvents(_current, prev, _time, entered)) TryTransitions(prev, entered);
    }
    // A callback may have disabled this animator or taken its controller away.
    if (!isActiveAndEnabled() || !_bound || _current < 0) return;
    SamplePose(_current, _time, false);
    float blend = 0;
    if (_next >= 0) {
        SamplePose(_next, _nextTime, true);
        // The fade counts time scaled by the animator's speed but not by either state's: 0.05 s
        // into a 0.2 s fade gives 0.25.
        blend = _fadeDuration > 0 ? Mathf::Clamp01(_fadeElapsed / _fadeDuration) : 1.0f;
    }
    ApplyPose(blend);
}

void Animator::SamplePose(int state, float time, bool intoNext) {
    // The bones of all the controller's clips are reset first, to no offset and scale 1. A bone
    // that this state's clip does not move therefore goes back to rest instead of keeping the last
    // state's pose, and a state without a clip shows the rest pose.
    for (Bone& b : _bones) {
        (intoNext ? b.nextPosition : b.position) = Vector3::zero();
        (intoNext ? b.nextEuler : b.euler) = Vector3::zero();
        (intoNext ? b.nextScale : b.scale) = Vector3::one();
    }
    ClipBinding* cb = BindingFor(state);
    if (!cb) return;
    const AnimationClip& clip = *cb->clip;
    float t = ClipTime(state, time);
    for (size_t i = 0; i < clip.tracks.size(); ++i) {
        int slot = cb->trackBones[i];
        if (slot < 0) continue;
        Bone& b = _bones[static_cast<size_t>(slot)];
        const AnimationTrack& track = clip.tracks[i];
        Vector3 v = track.Sample(t, clip.length);
        // Several tracks on one bone combine: positions and angles add, so turns of 10 and 20
        // degrees give 30, and scales multiply, so 2 and 3 give 6.
        switch (track.property) {
        case AnimationTrackProperty::Position: (intoNext ? b.nextPosition : b.position) += v; break;
        case AnimationTrackProperty::Rotation: (intoNext ? b.nextEuler : b.euler) += v; break;
        case AnimationTrackProperty::Scale: {
            Vector3& s = intoNext ? b.nextScale : b.scale;
            s = Vector3::Scale(s, v);
            break;
        }
        }
    }
}

// Mixes the two sampled poses and applies the result relative to rest, so one clip can serve
// models with different proportions. A bone resting at 1 with an offset of 0.5 goes to 1.5, and a
// rest scale of 2 with a sampled 1.5 becomes 3.
void Animator::ApplyPose(float blend) {
    for (Bone& b : _bones) {
        GameObject* g = b.object.Get();
        if (!g) continue;
        Vector3 p = b.position, s = b.scale;
        Quaternion r = Quaternion::Euler(b.euler);
        if (blend > 0) {
            p = Vector3::LerpUnclamped(p, b.nextPosition, blend);
            s = Vector3::LerpUnclamped(s, b.nextScale, blend);
            // Each pose's angles become a quaternion before mixing, so the bone turns directly
            // from one to the other and not through separate mixes of the three angles.
            r = Quaternion::Slerp(r, Quaternion::Euler(b.nextEuler), blend);
        }
        Transform& t = g->transform();
        t.SetLocalPosition(b.restPosition + p);
        t.SetLocalRotation(b.restRotation * r);
        t.SetLocalScale(Vector3::Scale(b.restScale, s));
    }
}

// ---- The system ----

void AnimationSystem::Add(Animator* a) {
    // An animator listed twice would be stepped twice a frame and run at double speed.
    if (std::find(_animators.begin(), _animators.end(), a) == _animators.end()) _animators.push_back(a);
}

void AnimationSystem::Remove(Animator* a) {
    auto it = std::find(_animators.begin(), _animators.end(), a);
    if (it == _animators.end()) return;
    // Erasing during the walk would shift later animators down and make the loop skip one, so the
    // slot is emptied instead. An animator removed before its turn is then not stepped.
    if (_iterating) {
        *it = nullptr;
        ++_holes;
    } else {
        _animators.erase(it);
    }
}

// The walk goes by index because Add may grow the vector while a callback runs, which would
// invalidate iterators.
void AnimationSystem::Update() {
    const float dt = Time::DeltaTime(), unscaled = Time::UnscaledDeltaTime();
    _iterating = true;
    // Animators enabled by a clip event during the walk are stepped from the next frame.
    for (size_t i = 0, n = _animators.size(); i < n; ++i)
        if (Animator* a = _animators[i]) a->Step(a->updateMode == AnimatorUpdateMode::UnscaledTime ? unscaled : dt);
    _iterating = false;
    // With the walk over, the emptied slots can be taken out without disturbing any index in use.
    if (_holes) {
        std::erase(_animators, nullptr);
        _holes = 0;
    }
}

// ---- Registration ----

void RegisterAnimationTypes() {
    auto& r = Registry::Get();
    r.Record<AnimationKey>("AnimationKey").Field("time", &AnimationKey::time).Field("value", &AnimationKey::value);
    r.Record<AnimationTrack>("AnimationTrack")
        .Field("bone", &AnimationTrack::bone)
        .Field("property", &AnimationTrack::property)
        .Field("keys", &AnimationTrack::keys)
        .Field("offset", &AnimationTrack::offset)
        .Field("amplitude", &AnimationTrack::amplitude)
        .Field("cycles", &AnimationTrack::cycles)
        .Field("phase", &AnimationTrack::phase);
    r.Record<AnimationEvent>("AnimationEvent")
        .Field("time", &AnimationEvent::time)
        .Field("functionName", &AnimationEvent::functionName)
        .Field("component", &AnimationEvent::component)
        .Field("floatParameter", &AnimationEvent::floatParameter)
        .Field("intParameter", &AnimationEvent::intParameter)
        .Field("stringParameter", &AnimationEvent::stringParameter);
    r.Asset<AnimationClip>("AnimationClip")
        .Field("name", &AnimationClip::name)
        .Field("length", &AnimationClip::length)
        .Field("isLooping", &AnimationClip::isLooping)
        .Field("tracks", &AnimationClip::tracks)
        .Field("events", &AnimationClip::events);
    r.Record<AnimatorControllerParameter>("AnimatorControllerParameter")
        .Field("name", &AnimatorControllerParameter::name)
        .Field("type", &AnimatorControllerParameter::type)
        .Field("defaultFloat", &AnimatorControllerParameter::defaultFloat)
        .Field("defaultInt", &AnimatorControllerParameter::defaultInt)
        .Field("defaultBool", &AnimatorControllerParameter::defaultBool);
    r.Record<AnimatorCondition>("AnimatorCondition")
        .Field("parameter", &AnimatorCondition::parameter)
        .Field("mode", &AnimatorCondition::mode)
        .Field("threshold", &AnimatorCondition::threshold);
    r.Record<AnimatorTransition>("AnimatorTransition")
        .Field("from", &AnimatorTransition::from)
        .Field("to", &AnimatorTransition::to)
        .Field("conditions", &AnimatorTransition::conditions)
        .Field("hasExitTime", &AnimatorTransition::hasExitTime)
        .Field("exitTime", &AnimatorTransition::exitTime)
        .Field("duration", &AnimatorTransition::duration)
        .Field("canTransitionToSelf", &AnimatorTransition::canTransitionToSelf);
    r.Record<AnimatorState>("AnimatorState")
        .Field("name", &AnimatorState::name)
        .Field("clip", &AnimatorState::clip)
        .Field("speed", &AnimatorState::speed);
    r.Asset<AnimatorController>("AnimatorController")
        .Field("parameters", &AnimatorController::parameters)
        .Field("states", &AnimatorController::states)
        .Field("transitions", &AnimatorController::transitions)
        .Field("defaultState", &AnimatorController::defaultState);
    // The operations are what clip events can call by name through BindEvents. The animator is
    // itself a component of its object, so an event named "Play" or "Rebind" can change the very
    // animator that is firing it.
    r.Component<Animator>("Animator")
        .Field("runtimeAnimatorController", &Animator::runtimeAnimatorController)
        .Field("speed", &Animator::speed)
        .Field("updateMode", &Animator::updateMode)
        .Operation("SetTrigger", &Animator::SetTriggerOp)
        .Operation("ResetTrigger", &Animator::ResetTriggerOp)
        .Operation("Play", &Animator::PlayOp)
        .Operation("Rebind", &Animator::Rebind);
}

}  // namespace sb
