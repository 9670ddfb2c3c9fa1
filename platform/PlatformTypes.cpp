#include "platform/PlatformTypes.h"

#include "platform/Animation.h"
#include "platform/Engine.h"
#include "platform/Input.h"
#include "platform/Presentation.h"
#include "platform/Spinner.h"
#include "platform/Tween.h"
#include "platform/Wanderer.h"

namespace sb {

void RegisterPlatformTypes() {
    static bool done = false;
    if (done) return;
    done = true;
    RegisterAnimationTypes();
    RegisterSpinnerTypes();
    RegisterPresentationTypes();
    RegisterInputTypes();
    RegisterWandererTypes();
}

void InstallPlatformModules(Engine& engine, const ModuleOptions& options) {
    engine.AddModule(std::make_unique<InputSystem>());  // first: the frame starts by reading input
    engine.AddModule(std::make_unique<AnimationSystem>());
    engine.AddModule(std::make_unique<TweenRunner>());
    (void)engine;
    (void)options;
}

}  // namespace sb
