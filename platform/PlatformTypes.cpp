/*
 * Two entry points set up the platform: one registers the component and asset types once per
 * process, the other gives an engine a new set of frame modules, which it owns, on each call.
 */
#include "platform/PlatformTypes.h"

#include "platform/Animation.h"
#include "platform/Audio.h"
#include "platform/Engine.h"
#include "platform/Input.h"
#include "platform/Navigation.h"
#include "platform/Physics.h"
#include "platform/Presentation.h"
#include "platform/Tween.h"
#include "platform/UI.h"
#include "platform/Vehicle.h"

namespace sb {

void RegisterPlatformTypes() {
    static bool done = false;
    if (done) return;
    // Set before the calls below, so that a call coming back here from one of them returns at
    // once.
    done = true;
    RegisterAnimationTypes();
    RegisterAudioTypes();
    RegisterPresentationTypes();
    RegisterInputTypes();
    RegisterNavigationTypes();
    RegisterPhysicsTypes();
    RegisterUITypes();
    RegisterVehicleTypes();
}

void InstallPlatformModules(Engine& engine, const ModuleOptions& options) {
    engine.AddModule(std::make_unique<InputSystem>());  // first: the frame starts by reading input
    // The constructor reads the layer matrix through these assets, so project.json must resolve by
    // now, or all layers collide. It also becomes the current world, where colliders register when
    // enabled.
    engine.AddModule(std::make_unique<PhysicsWorld>(&engine.assets()));  // steps in each fixed step
    engine.AddModule(std::make_unique<AnimationSystem>());
    engine.AddModule(std::make_unique<AudioSystem>());
    engine.AddModule(std::make_unique<NavigationWorld>());  // after the components' Update: agents step
    engine.AddModule(std::make_unique<TweenRunner>());
    engine.AddModule(std::make_unique<UISystem>());
    (void)engine;
    (void)options;
}

}  // namespace sb
