#include "platform/Engine.h"

#include <algorithm>
#include <cassert>

#include "platform/AllocationCount.h"
#include "platform/BlockPool.h"
#include "platform/Log.h"
#include "platform/Random.h"
#include "platform/Registry.h"
#include "platform/SceneInternal.h"

namespace sb {

namespace {
Engine* gCurrent = nullptr;

void CollectPreOrder(GameObject* g, std::vector<GameObject*>& out) {
    out.push_back(g);
    for (Transform* c : g->transform().children()) CollectPreOrder(c->gameObject(), out);
}

bool ComputeActiveInHierarchy(const GameObject* g) {
    for (const Transform* t = &g->transform(); t; t = t->parent())
        if (!t->gameObject()->activeSelf()) return false;
    return true;
}
}  // namespace

Engine::Engine(EngineSettings settings) : _settings(std::move(settings)) {
    assert(!gCurrent && "one engine at a time");
    gCurrent = this;
    Clock::Global().Reset();
    Random::InitState(_settings.seed);
    Layers::ResetToDefaults();
    _assets = std::make_unique<AssetDatabase>(_settings.assetsDir);
    std::vector<LoadIssue> issues;
    _assets->LoadProjectSettings(issues);
    for (auto& i : issues) Log::Error(i.ToString());
}

Engine::~Engine() {
    _isShuttingDown = true;
    DestroyAll(true);
    _routines.Clear();
    // Templates and data assets go before the modules their components may talk to.
    _assets.reset();
    while (!_modules.empty()) _modules.pop_back();
    gCurrent = nullptr;
}

Engine& Engine::Current() {
    assert(gCurrent && "no engine is running");
    return *gCurrent;
}

bool Engine::HasCurrent() { return gCurrent != nullptr; }

// ---- The frame ----

void Engine::Tick(float unscaledDeltaTime) {
    Clock& clock = Clock::Global();
    unscaledDeltaTime = std::max(0.0f, unscaledDeltaTime);
    clock.frameCount += 1;
    clock.unscaledDeltaTime = unscaledDeltaTime;
    clock.realTime += unscaledDeltaTime;
    clock.deltaTime = std::min(unscaledDeltaTime, Time::MaximumDeltaTime()) * clock.timeScale;
    clock.gameTime += clock.deltaTime;

    // Null unless profiling: then every stage below is timed (ProfileScope does nothing on null).
    Profiler* profiler = isProfiling() ? _profiler.get() : nullptr;
    if (profiler) profiler->BeginFrame();

    ForEachModule(profiler, false, [](EngineModule& m) { m.BeginFrame(); });

    // Components made since the last frame start before their first step of any kind.
    {
        ProfileScope scope(profiler, ProfileStage::Starts);
        RunStarts();
    }
    clock.fixedAccumulator += clock.deltaTime;
    {
        ProfileScope scope(profiler, ProfileStage::FixedSteps);
        // A tiny tolerance keeps a frame time equal to the step from losing a step to rounding.
        while (clock.fixedDeltaTime > 0 && clock.fixedAccumulator + 1e-9 >= clock.fixedDeltaTime) {
            clock.fixedAccumulator -= clock.fixedDeltaTime;
            clock.inFixedStep = true;
            auto fixedUpdate = [](Component* c) { c->FixedUpdate(); };
            if (profiler) ForEachLiveTimed(*profiler, ProfileStage::FixedUpdate, fixedUpdate);
            else ForEachLive(fixedUpdate);
            const float step = clock.fixedDeltaTime;
            ForEachModule(profiler, true, [step](EngineModule& m) { m.FixedStep(step); });
            clock.inFixedStep = false;
        }
    }
    if (clock.fixedAccumulator < 0) clock.fixedAccumulator = 0;

    {
        ProfileScope scope(profiler, ProfileStage::Starts);
        RunStarts();
    }
    auto update = [](Component* c) { c->Update(); };
    if (profiler) ForEachLiveTimed(*profiler, ProfileStage::Update, update);
    else ForEachLive(update);
    ForEachModule(profiler, false, [](EngineModule& m) { m.Update(); });

    {
        ProfileScope scope(profiler, ProfileStage::Routines);
        for (size_t i = 0; i < _delayedDestroys.size();) {
            if (_delayedDestroys[i].at <= clock.gameTime) {
                if (Object* o = _delayedDestroys[i].target.Get()) QueueDestroy(o, 0);
                _delayedDestroys.erase(_delayedDestroys.begin() + static_cast<std::ptrdiff_t>(i));
            } else {
                ++i;
            }
        }
        _routines.ResumeTimed();
    }

    auto lateUpdate = [](Component* c) { c->LateUpdate(); };
    if (profiler) ForEachLiveTimed(*profiler, ProfileStage::LateUpdate, lateUpdate);
    else ForEachLive(lateUpdate);
    ForEachModule(profiler, false, [](EngineModule& m) { m.LateUpdate(); });

    ForEachModule(profiler, false, [](EngineModule& m) { m.Render(); });

    {
        ProfileScope scope(profiler, ProfileStage::Routines);
        _routines.ResumeEndOfFrame();
    }
    {
        ProfileScope scope(profiler, ProfileStage::EndOfFrame);
        ProcessDestroys();
        if (!_pendingScene.empty()) {
            std::string name = std::move(_pendingScene);
            _pendingScene.clear();
            LoadSceneNow(name);
        }
    }
    ForEachModule(profiler, false, [](EngineModule& m) { m.EndFrame(); });
    // A module may have switched profiling on or off during the frame; the frame it began is closed.
    if (profiler) profiler->EndFrame();
}

void Engine::SetProfiling(bool on) {
    if (on && !_profiler) _profiler = std::make_unique<Profiler>();
    if (_profiler) _profiler->SetActive(on);
}

template <class F>
void Engine::ForEachModule(Profiler* profiler, bool isFixedStep, F&& f) {
    if (!profiler) {
        for (auto& m : _modules) f(*m.module);
        return;
    }
    // One clock read per module: each call ends where the next one's time begins. A call outside
    // the place of the module's line (physics's empty Update, input's empty FixedStep) counts in no
    // line, so each line's children stay within it.
    int64_t at = Profiler::Now();
    for (auto& m : _modules) {
        f(*m.module);
        const int64_t now = Profiler::Now();
        if (m.isFixedStepLine == isFixedStep) profiler->Add(m.stage, now - at);
        at = now;
    }
}

void Engine::RunStarts() {
    if (_startQueue.empty()) return;
    ++_iterating;
    // Starts may make new components; those start in this same pass.
    for (size_t i = 0; i < _startQueue.size(); ++i) {
        Component* c = _startQueue[i];
        c->_isStartQueued = false;
        if (!c->_isLive || c->_isStarted) continue;  // queued again when it is next enabled
        c->_isStarted = true;
        BeginMaking();
        c->Start();
        EndMaking();
    }
    _startQueue.clear();
    --_iterating;
}

template <class F>
void Engine::ForEachLive(F&& f) {
    if (_iterating == 0) CompactLive();
    ++_iterating;
    // Components enabled during the walk are appended and wait for the next one.
    for (size_t i = 0, n = _live.size(); i < n; ++i) {
        Component* c = _live[i];
        if (c && c->_isStarted) f(c);
    }
    --_iterating;
}

template <class F>
void Engine::ForEachLiveTimed(Profiler& profiler, ProfileStage stage, F&& f) {
    if (_iterating == 0) CompactLive();
    ++_iterating;
    const int64_t begin = Profiler::Now();
    int64_t at = begin;
    bool isAtFresh = true;  // `at` was read right after the last call
    for (size_t i = 0, n = _live.size(); i < n; ++i) {
        Component* c = _live[i];
        if (!c || !c->_isStarted) continue;
        // Its type's line is found the first time it is timed, before the call, which may disable it.
        uint16_t& slot = _liveTypes[i];
        if (slot == Profiler::kNoType) slot = profiler.TypeSlot(typeid(*c));
        const uint16_t type = slot;
        if (type == Profiler::kNoType || !profiler.IsTimed(type, stage)) {
            f(c);
            isAtFresh = false;
            continue;
        }
        if (!isAtFresh) at = Profiler::Now();
        f(c);
        const int64_t now = Profiler::Now();
        profiler.AddType(type, now - at);
        at = now;
        isAtFresh = true;
    }
    profiler.Add(stage, (isAtFresh ? at : Profiler::Now()) - begin);
    --_iterating;
}

void Engine::CompactLive() {
    if (!_liveHasHoles) return;
    size_t w = 0;
    for (size_t r = 0; r < _live.size(); ++r) {
        if (!_live[r]) continue;
        _live[w] = _live[r];
        _liveTypes[w] = _liveTypes[r];
        _live[w]->_liveSlot = w;
        ++w;
    }
    _live.resize(w);
    _liveTypes.resize(w);
    _liveHasHoles = false;
}

size_t Engine::liveComponentCount() const {
    return static_cast<size_t>(std::count_if(_live.begin(), _live.end(), [](Component* c) { return c != nullptr; }));
}

void Engine::SetApplicationPaused(bool paused) {
    if (_isPaused == paused) return;
    _isPaused = paused;
    ++_iterating;
    for (size_t i = 0, n = _live.size(); i < n; ++i)
        if (Component* c = _live[i]) c->OnApplicationPause(paused);
    --_iterating;
}

// ---- Lifecycle ----

void Engine::Register(GameObject* object) {
    object->_isRegistered = true;
    object->_sceneIndex = _objects.size();
    _objects.emplace_back(object);
    // A destroy or an activation walks each object once at most: the walks' lists get the room of the
    // scene's list as it grows, which is part of making objects, so that a destroy larger than any
    // before (a dance bomb's burst) allocates nothing.
    if (_dyingNodes.capacity() < _objects.capacity()) {
        const size_t most = _objects.capacity();
        for (auto* walk : {&_hierarchyWalk, &_dyingNodes, &_deadNodes}) walk->reserve(most);
        _destroyQueue.reserve(most);
        _destroyBatch.reserve(most);
    }
}

void Engine::Unregister(GameObject* object) {
    size_t i = object->_sceneIndex;
    assert(i < _objects.size() && _objects[i].get() == object);
    if (i + 1 != _objects.size()) {
        std::swap(_objects[i], _objects.back());
        _objects[i]->_sceneIndex = i;
    }
    _objects.pop_back();  // deletes the object and its components
}

void Engine::RefreshComponent(Component* c) {
    GameObject* g = c->_gameObject;
    bool should = g->_isRegistered && g->_activeInHierarchy && c->_enabled && !c->_isDestroyPending;
    if (should == c->_isLive) return;
    if (should) {
        c->_isLive = true;
        c->_liveSlot = _live.size();
        _live.push_back(c);
        _liveTypes.push_back(Profiler::kNoType);
        // A component's first enable finishes making it (it takes its resources, such as its place in
        // the physics world); later ones reuse what it took.
        const bool isFirstEnable = !c->_isStarted && !c->_isStartQueued;
        if (isFirstEnable) {
            c->_isStartQueued = true;
            _startQueue.push_back(c);
            BeginMaking();
        }
        c->OnEnable();
        if (isFirstEnable) EndMaking();
    } else {
        c->_isLive = false;
        _live[c->_liveSlot] = nullptr;
        _liveHasHoles = true;
        c->OnDisable();
    }
}

void Engine::BeginMaking() {
    if (_makingDepth++ == 0) {
        _makingFrom = AllocationCount();
        _makingRefillsFrom = BlockPool::Refills();
    }
}

void Engine::EndMaking() {
    if (--_makingDepth == 0)
        _makingAllocations += (AllocationCount() - _makingFrom) - (BlockPool::Refills() - _makingRefillsFrom);
}

void Engine::RefreshHierarchy(GameObject* top) {
    const size_t start = _hierarchyWalk.size();
    CollectPreOrder(top, _hierarchyWalk);
    const size_t end = _hierarchyWalk.size();
    for (size_t n = start; n < end; ++n) {
        GameObject* g = _hierarchyWalk[n];
        if (!g->_isRegistered) continue;
        // Recomputed from the tree as it is now: an earlier callback may have changed it.
        bool actual = ComputeActiveInHierarchy(g);
        if (actual == g->_activeInHierarchy) continue;
        g->_activeInHierarchy = actual;
        auto& comps = g->_components;
        for (size_t i = 0; i < comps.size(); ++i) {
            Component* c = comps[i].get();
            if (!actual) {
                _routines.StopAll(c);
            } else if (!c->_isAwake) {
                c->_isAwake = true;
                BeginMaking();  // a first activation finishes making the object
                c->Awake();
                EndMaking();
            }
            if (g->_activeInHierarchy != actual) break;  // the callback flipped it back
            RefreshComponent(c);
        }
    }
    _hierarchyWalk.resize(start);
}

void Engine::QueueDestroy(Object* object, float delaySeconds) {
    if (delaySeconds > 0) {
        _delayedDestroys.push_back({Clock::Global().gameTime + delaySeconds, Ref<Object>(object)});
        return;
    }
    if (auto* g = dynamic_cast<GameObject*>(object)) {
        if (g->_isTemplate) {
            Log::Warning("Destroy: \"" + g->name + "\" is a template, not a scene object; ignored");
            return;
        }
        if (g->_isDestroyPending) return;
        g->_isDestroyPending = true;
    } else if (auto* c = dynamic_cast<Component*>(object)) {
        if (c->_isDestroyPending || !c->_gameObject || c->_gameObject->_isTemplate) return;
        c->_isDestroyPending = true;
    } else {
        return;
    }
    _destroyQueue.emplace_back(object);
}

void Engine::ProcessDestroys() {
    while (!_destroyQueue.empty()) {
        _destroyBatch.swap(_destroyQueue);
        for (auto& ref : _destroyBatch) {
            Object* o = ref.Get();
            if (!o) continue;
            if (auto* g = dynamic_cast<GameObject*>(o)) DestroyObjectTree(g);
            else if (auto* c = dynamic_cast<Component*>(o)) DestroyComponent(c);
        }
        _destroyBatch.clear();
    }
}

void Engine::DestroyObjectTree(GameObject* root) {
    // The lists are stacked as in RefreshHierarchy, in case a callback destroys another tree at once:
    // this call's dying objects are _dyingNodes[start, end), those it is done with _deadNodes[doneStart, ).
    const size_t doneStart = _deadNodes.size();
    auto isDone = [&](GameObject* g) {
        return std::find(_deadNodes.begin() + static_cast<std::ptrdiff_t>(doneStart), _deadNodes.end(), g) != _deadNodes.end();
    };
    // Callbacks may add children to a dying object; those die with it, after their own callbacks.
    for (;;) {
        const size_t start = _dyingNodes.size();
        CollectPreOrder(root, _dyingNodes);
        _dyingNodes.erase(std::remove_if(_dyingNodes.begin() + static_cast<std::ptrdiff_t>(start), _dyingNodes.end(), isDone),
                          _dyingNodes.end());
        const size_t end = _dyingNodes.size();
        if (end == start) break;
        for (size_t n = start; n < end; ++n) {
            GameObject* g = _dyingNodes[n];
            g->_isDestroyPending = true;
            for (size_t i = 0; i < g->_components.size(); ++i) {
                Component* c = g->_components[i].get();
                c->_isDestroyPending = true;
                _routines.StopAll(c);
                RefreshComponent(c);
            }
        }
        for (size_t n = start; n < end; ++n) {
            GameObject* g = _dyingNodes[n];
            for (size_t i = 0; i < g->_components.size(); ++i) {
                Component* c = g->_components[i].get();
                if (c->_isAwake) c->OnDestroy();
                _routines.StopAll(c);  // in case OnDestroy started one
            }
        }
        _deadNodes.insert(_deadNodes.end(), _dyingNodes.begin() + static_cast<std::ptrdiff_t>(start),
                          _dyingNodes.begin() + static_cast<std::ptrdiff_t>(end));
        _dyingNodes.resize(start);
    }
    const size_t doneEnd = _deadNodes.size();
    for (size_t n = doneStart; n < doneEnd; ++n)
        for (auto& m : _modules) m.module->ObjectDestroyed(*_deadNodes[n]);
    if (Transform* p = root->_transform._parent) {
        std::erase(p->_children, &root->_transform);
        root->_transform._parent = nullptr;
        root->_transform.Touch();
    }
    for (size_t n = doneStart; n < doneEnd; ++n) {
        GameObject* g = _deadNodes[n];
        for (auto& c : g->_components)
            if (c->_isStartQueued) std::erase(_startQueue, c.get());
        Unregister(g);
    }
    _deadNodes.resize(doneStart);
}

void Engine::DestroyComponent(Component* c) {
    c->_isDestroyPending = true;
    _routines.StopAll(c);
    RefreshComponent(c);
    if (c->_isAwake) c->OnDestroy();
    _routines.StopAll(c);
    if (c->_isStartQueued) std::erase(_startQueue, c);
    auto& comps = c->_gameObject->_components;
    auto it = std::find_if(comps.begin(), comps.end(), [c](auto& p) { return p.get() == c; });
    if (it != comps.end()) comps.erase(it);
}

void Engine::DestroyAll(bool includePersistent) {
    // Callbacks during teardown may make new objects; give them a few rounds, then drop the rest.
    for (int round = 0; round < 8; ++round) {
        std::vector<Ref<GameObject>> roots;
        for (auto& g : _objects)
            if (!g->_transform._parent && (includePersistent || !g->_isPersistent)) roots.emplace_back(g.get());
        if (roots.empty()) break;
        for (auto& r : roots)
            if (GameObject* g = r.Get()) DestroyObjectTree(g);
        ProcessDestroys();
    }
    if (includePersistent) {
        while (!_objects.empty()) _objects.pop_back();
        _live.clear();
        _liveTypes.clear();
        _startQueue.clear();
    }
}

void Engine::RegisterTree(GameObject* root) {
    std::vector<GameObject*> nodes;
    CollectPreOrder(root, nodes);
    for (GameObject* g : nodes) {
        g->_isTemplate = false;
        Register(g);
    }
}

void Engine::Adopt(GameObject* root, Transform* parent, bool worldPositionStays) {
    RegisterTree(root);
    if (parent) root->_transform.SetParent(parent, worldPositionStays);
    RefreshHierarchy(root);
}

namespace {
GameObject* CloneNode(const GameObject& src, CloneMap& map, std::vector<std::pair<const Component*, Component*>>& comps) {
    auto* copy = new GameObject(src.name, true);
    copy->tag = src.tag;
    copy->layer = src.layer;
    GameObject::Internal::SetActiveSelf(*copy, src.activeSelf());
    copy->transform().SetLocalPosition(src.transform().localPosition());
    copy->transform().SetLocalRotation(src.transform().localRotation());
    copy->transform().SetLocalScale(src.transform().localScale());
    map.map[&src] = copy;
    for (auto& c : src.components()) {
        const TypeInfo* info = Registry::Get().FindFor(*c);
        if (!info || !info->createComponent) {
            Log::Error("Instantiate: the component type " + std::string(typeid(*c).name()) + " on \"" + src.name +
                       "\" is not registered, so it is not copied");
            continue;
        }
        std::unique_ptr<Component> nc = info->createComponent();
        GameObject::Internal::SetComponentEnabled(*nc, c->enabled());
        map.map[c.get()] = nc.get();
        comps.emplace_back(c.get(), nc.get());
        copy->AddComponent(std::move(nc));  // a template: no callbacks
    }
    for (Transform* child : src.transform().children()) {
        GameObject* cc = CloneNode(*child->gameObject(), map, comps);
        cc->transform().SetParent(&copy->transform(), false);
    }
    return copy;
}
}  // namespace

GameObject* CloneTree(const GameObject& original) {
    CloneMap map;
    std::vector<std::pair<const Component*, Component*>> comps;
    GameObject* copy = CloneNode(original, map, comps);
    for (auto& [src, dst] : comps) Registry::Get().FindFor(*src)->CopyFields(src, dst, map);
    return copy;
}

// ---- Scenes ----

void Engine::LoadScene(std::string name) { _pendingScene = std::move(name); }

std::vector<LoadIssue> Engine::LoadSceneNow(const std::string& name) {
    std::vector<std::unique_ptr<GameObject>> roots;
    std::vector<LoadIssue> issues;
    if (!_assets->BuildScene(name, roots, issues)) {
        Log::Error("scene \"" + name + "\" was not loaded; the current scene stays:");
        for (auto& i : issues) Log::Error("  " + i.ToString());
        return issues;
    }
    for (auto& m : _modules) m.module->SceneUnloading();
    DestroyAll(false);
    _sceneName = name;
    // Every object of the scene exists before the first Awake, so creation callbacks can find any
    // of them by tag or path, whatever their order in the file.
    for (auto& r : roots) RegisterTree(r.get());
    for (auto& r : roots) RefreshHierarchy(r.release());
    for (auto& m : _modules) m.module->SceneLoaded(name);
    Log::Info("scene \"" + name + "\" loaded");
    return {};
}

}  // namespace sb
