// Draws the presentation components and the UI with OpenGL 3.3 core, as the engine's Render step.
//
// Each frame: every enabled camera in increasing depth (sky or clear, static batches, other meshes,
// see-through meshes back to front, particles, lines, and the debug lines for the main camera), then
// the UI draw list over everything. Static renderers are merged per layer, look and 128 m cell of
// the ground into a few large buffers, so a city costs a handful of draw calls. The other renderers
// are instanced: those of one mesh and look (pattern, texture, tiling, lighting) are one draw call
// (of up to a few hundred) whatever their colours and places, so a crowd of people built from
// primitives costs about as many draws as it has kinds of part.
//
// Image sprites: "" is a plain rectangle; "circle", "ring" and "rounded" are built in; any other name
// is an image under the assets folder ("sprites/NAME.png", or the name itself when it has an
// extension). Textures of materials name images the same way.
#pragma once

#include <memory>
#include <string>

#include "platform/Engine.h"

namespace sb {

struct UIDrawList;

class GlRenderer : public EngineModule {
public:
    struct Stats {
        int drawCalls = 0;
        int staticBatches = 0;       // merged buffers that exist
        int staticRebuilds = 0;      // times the merged buffers were rebuilt, since the start
        int dynamicRenderers = 0;    // drawn outside the merged buffers last frame
        int dynamicDraws = 0;        // the draw calls they took
        int triangles = 0;
    };

    // Needs a current OpenGL 3.3 core context for its whole life.
    explicit GlRenderer(std::string assetsRoot);
    ~GlRenderer() override;

    // Compiles the shaders and makes the built-in resources; false with `error` on failure.
    bool Initialise(std::string& error);
    // Draws the frame into the default framebuffer at the Screen's size.
    void Render() override;
    void SceneUnloading() override;
    ProfileStage profileStage() const override { return ProfileStage::Drawing; }

    bool isDebugViewOn() const;
    void SetDebugViewOn(bool on);
    // Drawn over the UI every frame until set back to nullptr (the F2 profile); the caller keeps it.
    void SetOverlay(const UIDrawList* overlay);
    // On by default. Off, every renderer outside the merged buffers is a draw call of its own, as
    // before instancing: to compare pictures and figures.
    bool isInstancingOn() const;
    void SetInstancingOn(bool on);
    const Stats& stats() const;

private:
    struct Impl;
    std::unique_ptr<Impl> _impl;
};

}  // namespace sb
