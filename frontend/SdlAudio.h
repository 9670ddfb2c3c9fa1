// Sound output through SDL2: the default audio device, fed from the audio system's output buffer.
// The window run opens it (see SdlAudio.cpp); without a device the game plays silently with the same
// timing, because the audio system then empties its buffer itself.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace sb {

class AudioSystem;

class SdlAudioOutput {
public:
    SdlAudioOutput();
    ~SdlAudioOutput();
    SdlAudioOutput(const SdlAudioOutput&) = delete;
    SdlAudioOutput& operator=(const SdlAudioOutput&) = delete;

    // Opens the default device (44.1 kHz stereo; SDL converts to what the device wants) and starts
    // playing the system's buffer. False with `error` set when there is no usable device.
    bool Open(AudioSystem& system, std::string& error);
    // Stops the device and gives the buffer back to the silent device. Call while the system exists.
    void Close();
    bool isOpen() const;
    uint32_t deviceId() const;

private:
    struct Impl;
    std::unique_ptr<Impl> _impl;
};

}  // namespace sb
