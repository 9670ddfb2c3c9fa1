// The engine: owns the scene objects, the clock, the routines and the facility modules, and runs the
// frame in the documented order (docs/architecture.md, "One frame"):
//   1 modules' BeginFrame (input)
//   2 fixed steps: FixedUpdate of every live component, modules' FixedStep (physics, then its events)
//   3 Start of components that have not had it, then Update; modules' Update (tweens, agents)
//   4 routines waiting on time, frames or conditions resume
//   5 LateUpdate; modules' LateUpdate
//   6 modules' Render (only with a window)
//   7 routines waiting for the end of the frame resume; deferred destroys, then a pending scene load;
//     modules' EndFrame
// One engine exists at a time; Engine::Current() finds it.
#pragma once

#include <memory>
#include <string>
#include <typeindex>
#include <vector>

#include "platform/Assets.h"
#include "platform/Profiler.h"
#include "platform/Routine.h"
#include "platform/Scene.h"
#include "platform/Time.h"

namespace sb {

// A facility that takes part in the frame (physics, navigation, input, audio, tweens, drawing).
class EngineModule {
public:
    virtual ~EngineModule() = default;
    virtual void BeginFrame() {}
    virtual void FixedStep(float /*fixedDeltaTime*/) {}
    virtual void Update() {}
    virtual void LateUpdate() {}
    virtual void Render() {}
    virtual void EndFrame() {}
    // Before the old scene's objects are destroyed, and after the new scene's objects exist.
    virtual void SceneUnloading() {}
    virtual void SceneLoaded(const std::string& /*sceneName*/) {}
    // Each object, just before it is deleted (after its components' OnDestroy).
    virtual void ObjectDestroyed(GameObject& /*object*/) {}
    // The profile's line its frame calls count in (asked once, when the module is added).
    virtual ProfileStage profileStage() const { return ProfileStage::OtherModules; }
};

struct EngineSettings {
    std::string assetsDir = "assets";
    uint64_t seed = 1;
};

class Engine {
public:
    explicit Engine(EngineSettings settings = {});
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    static Engine& Current();
    static bool HasCurrent();

    // Runs one frame that took `unscaledDeltaTime` seconds of real time.
    void Tick(float unscaledDeltaTime);

    // Loads a scene file ("assets/scenes/NAME.json") at the end of the frame.
    void LoadScene(std::string name);
    // Loads at once. On a problem nothing changes and the problems are returned (and logged).
    std::vector<LoadIssue> LoadSceneNow(const std::string& name);
    const std::string& activeSceneName() const { return _sceneName; }

    // Application pause (a window minimised, a phone call): OnApplicationPause on live components.
    void SetApplicationPaused(bool paused);
    bool isApplicationPaused() const { return _isPaused; }

    AssetDatabase& assets() { return *_assets; }
    RoutineScheduler& routines() { return _routines; }
    const EngineSettings& settings() const { return _settings; }

    template <class T>
    T* AddModule(std::unique_ptr<T> module) {
        T* raw = module.get();
        ProfileStage stage = raw->profileStage();
        _modules.push_back({typeid(T), std::move(module), stage, Profiler::IsWithin(stage, ProfileStage::FixedSteps)});
        return raw;
    }
    template <class T>
    T* FindModule() const {
        for (auto& m : _modules)
            if (m.type == typeid(T)) return static_cast<T*>(m.module.get());
        return nullptr;
    }

    // Heap allocations made since the engine started while objects were being made: GameObject::Create,
    // Instantiate (with the creation callbacks they run), components' Awake at an object's first
    // activation and their first Start. Making an object
    // allocates; taking a kept one out again, or anything else a warmed-up frame does, must not. A
    // run that holds frames to no allocation leaves these out (the bot does). Block pools' refills
    // made meanwhile are not among them: BlockPool::Refills() counts those, so none counts twice.
    int64_t makingAllocations() const { return _makingAllocations; }

    // Every live scene object (not templates), in a stable order.
    const std::vector<std::unique_ptr<GameObject>>& objects() const { return _objects; }
    size_t liveComponentCount() const;

    // The frame profile (Profiler.h). On, every frame is timed by stage and component type; off (the
    // default) nothing is timed. The profile made so far stays when it is switched off, and grows
    // again when it is switched back on.
    void SetProfiling(bool on);
    bool isProfiling() const { return _profiler && _profiler->isActive(); }
    // The profile made so far; nullptr before profiling was first switched on.
    const Profiler* profiler() const { return _profiler.get(); }

    // ---- used by GameObject, Component and the scene loader ----
    void Register(GameObject* object);
    void RefreshHierarchy(GameObject* top);
    void RefreshComponent(Component* c);
    void QueueDestroy(Object* object, float delaySeconds);
    // Makes a detached tree (built as a template) part of the scene and runs its creation callbacks.
    void Adopt(GameObject* root, Transform* parent, bool worldPositionStays);
    // Around the making of objects, for makingAllocations(); nested calls count once.
    void BeginMaking();
    void EndMaking();

private:
    struct ModuleEntry {
        std::type_index type;
        std::unique_ptr<EngineModule> module;
        ProfileStage stage;
        bool isFixedStepLine;  // its line is a part of the fixed steps'
    };
    struct DelayedDestroy {
        double at;
        Ref<Object> target;
    };

    void RunStarts();
    template <class F>
    void ForEachLive(F&& f);
    // As ForEachLive, each call's time going to its component's type, and the whole pass to `stage`.
    template <class F>
    void ForEachLiveTimed(Profiler& profiler, ProfileStage stage, F&& f);
    // Each module's call, timed into the module's line while profiling (`isFixedStep`: in a fixed step).
    template <class F>
    void ForEachModule(Profiler* profiler, bool isFixedStep, F&& f);
    void CompactLive();
    void ProcessDestroys();
    void DestroyObjectTree(GameObject* root);
    void DestroyComponent(Component* c);
    void Unregister(GameObject* object);
    // Turns a detached tree into scene objects, without callbacks yet.
    void RegisterTree(GameObject* root);
    void DestroyAll(bool includePersistent);

    EngineSettings _settings;
    std::unique_ptr<AssetDatabase> _assets;
    RoutineScheduler _routines;
    std::vector<ModuleEntry> _modules;
    std::vector<std::unique_ptr<GameObject>> _objects;
    std::vector<Component*> _live;
    std::vector<uint16_t> _liveTypes;  // beside _live: each one's profile line, found when first timed
    std::vector<Component*> _startQueue;
    std::vector<Ref<Object>> _destroyQueue;
    std::vector<Ref<Object>> _destroyBatch;
    // The objects each RefreshHierarchy walks, stacked: a callback may activate another object,
    // whose walk goes on top and is taken off again before the outer walk goes on.
    std::vector<GameObject*> _hierarchyWalk;
    std::vector<GameObject*> _dyingNodes, _deadNodes;  // DestroyObjectTree's, kept for their capacity
    int _makingDepth = 0;
    int64_t _makingFrom = 0;
    int64_t _makingRefillsFrom = 0;
    int64_t _makingAllocations = 0;
    std::vector<DelayedDestroy> _delayedDestroys;
    std::string _sceneName;
    std::string _pendingScene;
    std::unique_ptr<Profiler> _profiler;
    int _iterating = 0;
    bool _liveHasHoles = false;
    bool _isPaused = false;
    bool _isShuttingDown = false;
};

// The scene manager's face for game code.
class SceneManager {
public:
    static void LoadScene(std::string name) { Engine::Current().LoadScene(std::move(name)); }
    static const std::string& ActiveSceneName() { return Engine::Current().activeSceneName(); }
};

}  // namespace sb
