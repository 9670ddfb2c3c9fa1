// Audio: clips synthesised from small recipe assets, sources that play them, a listener, and the
// mixer that turns the playing sources into stereo samples for an output device.
//
// Time: playback follows real (unscaled) time, so slow motion does not drag the sounds, but it holds
// while the time scale is 0 or the application is paused: the game pauses that way for rewarded
// videos and its sounds pause with it. Every frame the audio system mixes exactly the frame's real
// duration of samples (44.1 kHz, with the remainder carried), whether a device plays them (the window's)
// or the silent device throws them away (headless runs), so positions and ends are the same in both.
//
// The mix runs on the main thread at the end of the frame's LateUpdate and does not allocate. The only
// thing another thread touches is the output buffer, which a device's callback reads.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/Engine.h"
#include "platform/Registry.h"

namespace sb {

enum class AudioWave { Sine, Square, Triangle, Saw, Noise };

}  // namespace sb

SB_ENUM_NAMES(sb::AudioWave, "Sine", "Square", "Triangle", "Saw", "Noise")

namespace sb {

// One voice of a recipe: a tone or a noise burst with an envelope, played once, repeated, or as a
// sequence of notes.
//   Pitch: `frequency` in Hz, sweeping exponentially to `endFrequency` over each sounding (0 = no
//   sweep; notes glide by the same ratio), with a vibrato of `vibratoDepth` semitones at
//   `vibratoRate` Hz (a siren's wail).
//   Envelope of each sounding: rises over `attack`, falls to `sustain` over `decay`, holds, and fades
//   out over the last `release` seconds. Times are seconds.
//   Filters: one-pole `lowPass` and `highPass` cut-offs in Hz (0 = off), mostly to shape noise.
//   Timing: starts at `start`; sounds `repeat` times every `interval` seconds (0 = back to back).
//   Notes: "C4 E4 G4*2 . C5" plays each note for `noteLength` seconds ("*2" holds it for two, "."
//   rests); for noise any non-rest token ("x") is a hit. The whole pattern plays `repeat` times.
struct AudioVoice {
    AudioWave wave = AudioWave::Sine;
    float start = 0;
    float duration = 0.2f;
    float frequency = 440;
    float endFrequency = 0;
    float volume = 0.5f;
    float attack = 0.005f;
    float decay = 0.05f;
    float sustain = 1;
    float release = 0.05f;
    float vibratoRate = 0;
    float vibratoDepth = 0;
    float lowPass = 0;
    float highPass = 0;
    int repeat = 1;
    float interval = 0;
    std::string notes;
    float noteLength = 0.25f;
};

// A sound made once, when its recipe loads, into 44.1 kHz mono samples in -1..1.
class AudioClip : public DataAsset {
public:
    static constexpr int kSampleRate = 44100;

    std::string name;
    float gain = 1;        // applied to the sum of the voices before it is limited to -1..1
    float tail = 0;        // seconds of silence kept after the last voice ends
    uint32_t seed = 1;     // noise seed, so the same recipe always sounds the same
    std::vector<AudioVoice> voices;

    // Seconds; 0 until synthesised.
    float length() const { return static_cast<float>(_samples.size()) / kSampleRate; }
    int sampleCount() const { return static_cast<int>(_samples.size()); }
    const float* samples() const { return _samples.data(); }

    void OnAfterLoad(LoadContext& ctx) override;
    // Builds the samples from the recipe; returns the problems (then the clip stays empty).
    std::vector<std::string> Synthesize();
    // A clip from samples made elsewhere (tests, tools).
    void SetSamples(std::vector<float> samples) { _samples = std::move(samples); }

private:
    std::vector<float> _samples;
};

// Plays clips. One clip at a time through Play (restarted by each Play), and any number of overlapping
// one-shots on top (up to kMaxOneShots; a new one replaces the oldest when all are busy).
class AudioSource : public Component {
public:
    static constexpr int kMaxOneShots = 8;

    Ref<AudioClip> clip;
    float volume = 1;          // 0..1
    float pitch = 1;           // playback rate, 0..3
    bool loop = false;
    bool playOnAwake = true;   // plays `clip` each time the source is enabled
    bool mute = false;
    float spatialBlend = 0;    // 0: heard the same everywhere; 1: placed in the world around the listener
    float minDistance = 1;     // full volume within this distance (metres)
    float maxDistance = 500;   // no quieter beyond this

    // Playing the clip or a one-shot, and not paused.
    bool isPlaying() const;
    bool isPaused() const { return _isPaused; }
    // Position in the clip started by Play, seconds; 0 when stopped.
    float time() const;
    void SetTime(float seconds);

    // Starts `clip` from the beginning. Changing `clip` while it plays takes effect at the next Play.
    void Play();
    // Plays `oneShot` once over whatever else plays, at volume × volumeScale. Does nothing when the
    // source is disabled or its object inactive, or without a clip.
    void PlayOneShot(AudioClip* oneShot, float volumeScale = 1);
    // Stops the clip and every one-shot.
    void Stop();
    void Pause();
    void UnPause();

    // A source at `position` playing `clip` once in the world, on an object that destroys itself when
    // the sound ends. Returns the source (valid until then).
    static AudioSource* PlayClipAtPoint(AudioClip* clip, Vector3 position, float volume = 1);

    void OnEnable() override;
    void OnDisable() override;

    // ---- for the mixer ----
    struct Voice {
        Ref<AudioClip> clip;
        double position = 0;  // in samples
        float volumeScale = 1;
        bool isActive = false;
        uint64_t serial = 0;  // when it started, to find the oldest
    };
    Voice& mainVoice() { return _main; }
    std::array<Voice, kMaxOneShots>& oneShots() { return _oneShots; }
    float lastGain[2] = {-1, -1};  // gains of the last mix, ramped from to avoid clicks; -1: none yet
    bool isDestroyedWhenDone = false;
    bool isDestroyQueued = false;

private:
    Voice _main;
    std::array<Voice, kMaxOneShots> _oneShots{};
    uint64_t _serial = 0;
    bool _isPaused = false;
};

// The ears: the first enabled listener on an active object places spatial sources around it.
class AudioListener : public Component {
public:
    void OnEnable() override;
    void OnDisable() override;
};

// A ring of stereo frames (interleaved left, right) from the main thread to one device thread.
// The reader waits until `primeFrames` are there before it starts, after a start and after running dry,
// so a late frame makes one gap instead of many clicks; it drops the oldest frames when more than
// `maxFrames` wait, so the delay stays bounded when the game runs ahead.
class AudioOutputBuffer {
public:
    explicit AudioOutputBuffer(size_t capacityFrames = 16384, size_t primeFrames = 2048, size_t maxFrames = 8192);

    // Main thread. Returns the frames taken; the rest (the newest) are dropped when the ring is full.
    size_t Write(const float* interleaved, size_t frames);
    // Device thread. Always fills `frames` frames (silence where nothing is ready); returns those read.
    size_t Read(float* interleaved, size_t frames);
    // Throws away everything waiting (the silent device).
    void Discard();
    size_t available() const;
    size_t capacity() const { return _capacity; }

private:
    std::vector<float> _data;
    size_t _capacity;  // a power of two
    size_t _primeFrames, _maxFrames;
    std::atomic<size_t> _write{0}, _read{0};
    bool _isPrimed = false;  // reader side only
};

// Mixes the playing sources once per frame into the output buffer.
class AudioSystem : public EngineModule {
public:
    static constexpr int kMaxMixFrames = 16384;  // longest stretch mixed in one frame (~0.37 s)

    AudioSystem();

    void LateUpdate() override;
    ProfileStage profileStage() const override { return ProfileStage::Audio; }

    // Mixes `frames` stereo frames of every playing source into `out` (interleaved, overwritten) and
    // moves them on by that much. Called by LateUpdate; tests and benchmarks may call it directly.
    void Mix(float* out, int frames);
    // Moves every playing source on by `frames` without producing sound (time the device cannot take).
    void Skip(int64_t frames);

    float masterVolume = 1;

    // The buffer a device reads. Without an attached device the system empties it itself each frame.
    const std::shared_ptr<AudioOutputBuffer>& output() const { return _output; }
    void SetDeviceAttached(bool attached) { _isDeviceAttached = attached; }
    bool isDeviceAttached() const { return _isDeviceAttached; }
    // Frames of sound produced since the start (what the device has been given, played or not).
    int64_t framesMixed() const { return _framesMixed; }

    // ---- used by sources and listeners ----
    void Add(AudioSource* s);
    void Remove(AudioSource* s);
    void AddListener(AudioListener* l);
    void RemoveListener(AudioListener* l);
    size_t activeSourceCount() const { return _sources.size(); }

private:
    void ComputeGains(AudioSource& s, float gains[2]) const;
    void FinishEnded();

    std::vector<AudioSource*> _sources;
    std::vector<AudioListener*> _listeners;
    std::vector<float> _scratch;
    std::shared_ptr<AudioOutputBuffer> _output;
    double _carry = 0;
    int64_t _framesMixed = 0;
    bool _isDeviceAttached = false;
};

class Audio {
public:
    // Every audio source of the scene's objects, active or not, in scene order. Clears `out` first.
    static void FindAllSources(std::vector<AudioSource*>& out);
};

void RegisterAudioTypes();

}  // namespace sb
