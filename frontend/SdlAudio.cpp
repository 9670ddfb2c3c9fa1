#include "frontend/SdlAudio.h"

#include <SDL.h>

#include "frontend/Window.h"
#include "platform/Audio.h"
#include "platform/Log.h"

namespace sb {

struct SdlAudioOutput::Impl {
    SDL_AudioDeviceID device = 0;
    AudioSystem* system = nullptr;
    // Shared with the system, so the device thread never reads a freed buffer whatever goes first.
    std::shared_ptr<AudioOutputBuffer> buffer;
    bool isSubsystemUp = false;

    // SDL's audio thread: copy what the game has mixed, silence for the rest.
    static void Fill(void* user, Uint8* stream, int bytes) {
        auto* self = static_cast<Impl*>(user);
        self->buffer->Read(reinterpret_cast<float*>(stream), static_cast<size_t>(bytes) / (2 * sizeof(float)));
    }
};

SdlAudioOutput::SdlAudioOutput() : _impl(std::make_unique<Impl>()) {}

SdlAudioOutput::~SdlAudioOutput() {
    // The system may be gone by now: only the device and the subsystem are released.
    _impl->system = nullptr;
    Close();
}

bool SdlAudioOutput::Open(AudioSystem& system, std::string& error) {
    Close();
    if (!_impl->isSubsystemUp) {
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
            error = std::string("no audio driver: ") + SDL_GetError();
            return false;
        }
        _impl->isSubsystemUp = true;
    }
    SDL_AudioSpec want{};
    want.freq = AudioClip::kSampleRate;
    want.format = AUDIO_F32SYS;
    want.channels = 2;
    want.samples = 1024;  // about 23 ms a callback; the buffer keeps a cushion of 2048 frames on top
    want.callback = &Impl::Fill;
    want.userdata = _impl.get();
    _impl->buffer = system.output();
    SDL_AudioSpec have{};
    // No allowed changes: SDL converts our float stereo to whatever the device takes.
    _impl->device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (_impl->device == 0) {
        error = std::string("cannot open the sound device: ") + SDL_GetError();
        _impl->buffer.reset();
        return false;
    }
    _impl->system = &system;
    system.SetDeviceAttached(true);
    SDL_PauseAudioDevice(_impl->device, 0);
    return true;
}

void SdlAudioOutput::Close() {
    if (_impl->device != 0) {
        // Returns once the callback has finished, so nothing reads the buffer after this.
        SDL_CloseAudioDevice(_impl->device);
        _impl->device = 0;
    }
    if (_impl->system) _impl->system->SetDeviceAttached(false);
    _impl->system = nullptr;
    _impl->buffer.reset();
    if (_impl->isSubsystemUp) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        _impl->isSubsystemUp = false;
    }
}

bool SdlAudioOutput::isOpen() const { return _impl->device != 0; }
uint32_t SdlAudioOutput::deviceId() const { return _impl->device; }

namespace {

// Joins every window run: sound from the window's first frame to its last.
class SdlAudioSink : public WindowEventSink {
public:
    void WindowOpened(Engine& engine, SDL_Window* /*window*/) override {
        AudioSystem* system = engine.FindModule<AudioSystem>();
        if (!system) return;
        std::string error;
        if (!_output.Open(*system, error)) Log::Warning("streetbound: playing without sound (" + error + ")");
    }
    void HandleEvent(const SDL_Event& event) override {
        if (event.type == SDL_AUDIODEVICEREMOVED && !event.adevice.iscapture && _output.isOpen() &&
            event.adevice.which == _output.deviceId()) {
            _output.Close();
            Log::Warning("streetbound: the sound device went away; playing on without sound");
        }
    }
    void WindowClosing() override { _output.Close(); }

private:
    SdlAudioOutput _output;
};

SdlAudioSink gSink;
WindowEventSinkRegistration gRegistration(gSink);

}  // namespace

}  // namespace sb
