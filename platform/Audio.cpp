/*
 * Renders sound clips from recipes of voices, plays them through sources and mixes the result into
 * a stereo buffer for the audio device. A clip is synthesised once, after its asset has loaded;
 * Play and PlayOneShot then only set up voices, which are positions within a clip. Enabled sources
 * and listeners register with AudioSystem, whose LateUpdate turns elapsed real time into a number
 * of frames, advances the voices and writes the mix to AudioOutputBuffer. That buffer is a ring
 * with one writer and one reader, and its atomic counters let the reader run on another thread.
 * Without an AudioSystem sources still keep their state, but nothing advances them.
 */
#include "platform/Audio.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>

#include "platform/Time.h"

namespace sb {

namespace {

// The message in Synthesize spells this number out, so the two have to change together.
constexpr float kMaxClipSeconds = 120;

// Null when no engine is current or the engine has no audio module, so callers have to test the
// result.
AudioSystem* FindSystem() {
    return Engine::HasCurrent() ? Engine::Current().FindModule<AudioSystem>() : nullptr;
}

// One sounding of a voice: when it starts, how long it lasts, its pitch.
struct Sounding {
    // Seconds from the start of the clip, with repeats and note positions already worked out.
    double start, duration;
    float frequency;
};

struct Token {
    // Length in units of the voice's noteLength.
    int steps = 1;
    bool isRest = false;
    float frequency = 0;  // 0: the voice's own frequency
};

// "C4", "F#3", "Bb5", "x", "." with an optional "*N" hold.
bool ParseToken(std::string_view text, Token& out) {
    out = Token{};
    if (size_t star = text.find('*'); star != std::string_view::npos) {
        std::string_view count = text.substr(star + 1);
        // At most two digits means the number cannot overflow in stoi, and digits alone rule out
        // signs. "C4*" and "C4*100" are refused here, "C4*0" just below.
        if (count.empty() || count.size() > 2 || !std::all_of(count.begin(), count.end(), ::isdigit)) return false;
        out.steps = std::stoi(std::string(count));
        if (out.steps < 1) return false;
        text = text.substr(0, star);
    }
    if (text == "." || text == "-") {
        out.isRest = true;
        return true;
    }
    if (text == "x") return true;
    static constexpr int kSemitones[7] = {9, 11, 0, 2, 4, 5, 7};  // A B C D E F G from C
    if (text.size() < 2 || text[0] < 'A' || text[0] > 'G') return false;
    int semitone = kSemitones[text[0] - 'A'];
    size_t i = 1;
    if (text[i] == '#') { ++semitone; ++i; }
    else if (text[i] == 'b') { --semitone; ++i; }
    // Exactly one character, the octave digit, must be left. The length test comes first, so for
    // "C#" the character past the end is not looked at.
    if (i + 1 != text.size() || !std::isdigit(static_cast<unsigned char>(text[i]))) return false;
    int octave = text[i] - '0';
    // C4 gives 12 * 5 + 0 = 60 and A4 gives 12 * 5 + 9 = 69, the note tuned to 440 Hz below.
    // Accidentals may cross an octave: Cb4 gives 59, the same as B3.
    int midi = 12 * (octave + 1) + semitone;
    out.frequency = 440.0f * std::pow(2.0f, static_cast<float>(midi - 69) / 12.0f);
    return true;
}

// Linear rise, fall to sustain, hold, fade out at the end. Phases are shortened to fit short soundings.
float Envelope(const AudioVoice& v, double t, double duration) {
    double a = v.attack, d = v.decay, r = v.release;
    double sum = a + d + r;
    // With attack 0.1, decay 0.1, release 0.2 and a sounding of 0.2 s, k is 0.5 and the phases
    // become 0.05, 0.05 and 0.1, so they fit exactly and keep their proportions.
    if (sum > duration && sum > 0) {
        double k = duration / sum;
        a *= k; d *= k; r *= k;
    }
    double level;
    // A phase of zero length is never entered, because its comparison fails, so neither division
    // sees a zero.
    if (t < a) level = t / a;
    else if (t < a + d) level = 1.0 - (1.0 - v.sustain) * ((t - a) / d);
    else level = v.sustain;
    double untilEnd = duration - t;
    if (untilEnd < r) level *= std::max(0.0, untilEnd / r);
    return static_cast<float>(level);
}

// An xorshift generator. A state of zero would stay zero for ever, so the seed must not be zero.
// Dividing by 2^31 and subtracting 1 maps the 32-bit state to the range -1 to 1.
struct Noise {
    uint32_t state;
    float Next() {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return static_cast<float>(state) / 2147483648.0f - 1.0f;
    }
};

}  // namespace

// ---- Clips ----

std::vector<std::string> AudioClip::Synthesize() {
    // Works in two passes. The first checks every voice and lays out its soundings, collecting all
    // problems; the second renders, and is reached only when there are none. An empty result means
    // success. The samples are cleared first, so a failed recipe leaves the clip without sound.
    std::vector<std::string> problems;
    _samples.clear();
    if (voices.empty()) problems.push_back("voices: a recipe needs at least one voice");
    // Written as a negated comparison so that NaN is caught as well; gain < 0 would let it
    // through. The checks below use the same form.
    if (!(gain >= 0) || !(tail >= 0)) problems.push_back("gain and tail must be 0 or more");
    std::vector<std::vector<Sounding>> soundings(voices.size());
    double end = 0;
    for (size_t vi = 0; vi < voices.size(); ++vi) {
        const AudioVoice& v = voices[vi];
        std::string where = "voices[" + std::to_string(vi) + "]";
        auto bad = [&](const char* what) { problems.push_back(where + ": " + what); };
        if (!(v.start >= 0)) bad("start must be 0 or more");
        if (!(v.volume >= 0)) bad("volume must be 0 or more");
        if (!(v.attack >= 0 && v.decay >= 0 && v.release >= 0)) bad("attack, decay and release must be 0 or more");
        if (!(v.sustain >= 0 && v.sustain <= 1)) bad("sustain is a level from 0 to 1");
        // Noise has no pitch, so its frequency is not checked.
        if (v.wave != AudioWave::Noise && !(v.frequency > 0 && v.frequency < 20000)) bad("frequency must be between 0 and 20000 Hz");
        if (!(v.endFrequency >= 0 && v.endFrequency < 20000)) bad("endFrequency must be between 0 and 20000 Hz");
        if (!(v.lowPass >= 0 && v.highPass >= 0)) bad("filter cut-offs must be 0 or more");
        if (v.repeat < 1 || v.repeat > 10000) bad("repeat must be from 1 to 10000");
        if (!(v.interval >= 0)) bad("interval must be 0 or more");
        auto& out = soundings[vi];
        if (v.notes.empty()) {
            if (!(v.duration > 0)) bad("duration must be more than 0");
            double every = v.interval > 0 ? v.interval : v.duration;
            // A bad repeat has been reported but does not stop the pass, so the second limit keeps
            // this loop short even for a repeat of a billion. Without an interval, the soundings
            // follow each other directly: a duration of 0.5 and repeat 3 start at 0, 0.5 and 1.0.
            for (int r = 0; r < v.repeat && r < 10000; ++r) out.push_back({v.start + r * every, v.duration, v.frequency});
        } else {
            if (!(v.noteLength > 0)) bad("noteLength must be more than 0");
            std::vector<Token> tokens;
            size_t i = 0;
            const std::string& n = v.notes;
            while (i < n.size()) {
                while (i < n.size() && n[i] == ' ') ++i;
                size_t j = n.find(' ', i);
                if (j == std::string::npos) j = n.size();
                if (j > i) {
                    Token t;
                    if (!ParseToken(std::string_view(n).substr(i, j - i), t))
                        problems.push_back(where + ".notes: cannot read \"" + n.substr(i, j - i) + "\" (a note like C4, F#3 or Bb2, \"x\", or \".\" for a rest, with an optional *N)");
                    // A token that could not be read is stored too; its recorded problem keeps the
                    // layout loop below from using it.
                    tokens.push_back(t);
                }
                i = j;
            }
            double pattern = 0;
            for (const Token& t : tokens) pattern += t.steps * static_cast<double>(v.noteLength);
            // Without an interval the pattern repeats back to back. "C4 .*2 E4" with a noteLength
            // of 0.25 is 4 steps or 1 second long, with E4 at 0.75; an interval below 1 makes the
            // repeats overlap.
            double every = v.interval > 0 ? v.interval : pattern;
            for (int r = 0; r < v.repeat && r < 10000 && problems.empty(); ++r) {
                double at = v.start + r * every;
                for (const Token& t : tokens) {
                    double length = t.steps * static_cast<double>(v.noteLength);
                    // Rests take up time but make no sounding. "x" has left the frequency at 0 and
                    // so gets the voice's own.
                    if (!t.isRest) out.push_back({at, length, t.frequency > 0 ? t.frequency : v.frequency});
                    at += length;
                }
            }
        }
        // The end comes from soundings alone, so rests at the end of a pattern do not lengthen the
        // clip; tail does.
        for (const Sounding& s : out) end = std::max(end, s.start + s.duration);
    }
    end += tail;
    if (end > kMaxClipSeconds) problems.push_back("the sound lasts " + std::to_string(end) + " s; clips are at most 120 s");
    if (!problems.empty()) return problems;
    if (end <= 0) return {"the recipe makes no sound"};

    const size_t count = static_cast<size_t>(std::llround(end * kSampleRate));
    std::vector<float> mix(count, 0.0f), voice(count);
    const double rate = kSampleRate;
    for (size_t vi = 0; vi < voices.size(); ++vi) {
        const AudioVoice& v = voices[vi];
        // The buffer is shared by all voices, so what the last one left must be wiped.
        std::fill(voice.begin(), voice.end(), 0.0f);
        // The voice index gives each voice its own noise, and the same seed gives the same clip
        // again. The final 1 keeps seed 0 on voice 0 away from the state zero.
        Noise noise{seed * 2654435761u + static_cast<uint32_t>(vi) * 40503u + 1u};
        for (const Sounding& s : soundings[vi]) {
            size_t first = static_cast<size_t>(s.start * rate);
            // The clip length is rounded while these positions are cut down, so the limit keeps
            // the last sounding inside the buffer.
            size_t last = std::min(count, static_cast<size_t>((s.start + s.duration) * rate));
            double phase = 0;
            // The sweep is a ratio, so each note of a sequence glides by the same interval.
            float sweep = v.endFrequency > 0 && v.frequency > 0 ? v.endFrequency / v.frequency : 1.0f;
            for (size_t k = first; k < last; ++k) {
                double t = static_cast<double>(k - first) / rate;
                double f = s.frequency;
                // The glide is even in pitch, not in hertz: with a ratio of 0.5 the note has
                // dropped by half an octave, a factor of about 0.71, at half its length.
                if (sweep != 1.0f) f *= std::pow(static_cast<double>(sweep), t / s.duration);
                // The depth is in semitones and the rate in cycles per second: a depth of 1 swings
                // the frequency up and down by a factor of about 1.06.
                if (v.vibratoDepth != 0) f *= std::pow(2.0, v.vibratoDepth / 12.0 * std::sin(2 * kPi * v.vibratoRate * t));
                // The phase is summed step by step because the frequency can change at every
                // sample; computing it from f * t would make it jump. Wrapping keeps it from 0 up
                // to 1, the range the wave formulas expect.
                phase += f / rate;
                phase -= std::floor(phase);
                float w = 0;
                switch (v.wave) {
                case AudioWave::Sine: w = static_cast<float>(std::sin(2 * kPi * phase)); break;
                case AudioWave::Square: w = phase < 0.5 ? 1.0f : -1.0f; break;
                // Runs from -1 at phase 0 up to 1 at 0.5 and back down, crossing 0 at 0.25 and
                // 0.75.
                case AudioWave::Triangle: w = static_cast<float>(phase < 0.5 ? 4 * phase - 1 : 3 - 4 * phase); break;
                case AudioWave::Saw: w = static_cast<float>(2 * phase - 1); break;
                case AudioWave::Noise: w = noise.Next(); break;
                }
                // Added, not assigned, so overlapping soundings of one voice are heard together.
                voice[k] += w * Envelope(v, t, s.duration);
            }
        }
        // One-pole filters over the whole voice, so repeated hits share one filter state.
        if (v.lowPass > 0) {
            // Each step moves y by the fraction a towards the input. A higher cut-off brings a
            // closer to 1, where the input passes unchanged.
            float a = 1.0f - static_cast<float>(std::exp(-2 * kPi * v.lowPass / rate)), y = 0;
            for (float& x : voice) x = y += a * (x - y);
        }
        if (v.highPass > 0) {
            // Tracks the low part in the same way and subtracts it. With both filters set, this
            // one works on the low-passed signal, which leaves a band between the two cut-offs.
            float a = 1.0f - static_cast<float>(std::exp(-2 * kPi * v.highPass / rate)), low = 0;
            for (float& x : voice) {
                low += a * (x - low);
                x -= low;
            }
        }
        for (size_t k = 0; k < count; ++k) mix[k] += voice[k] * v.volume;
    }
    // Loud voices that add up beyond the range are cut off at -1 and 1, not scaled down.
    for (float& x : mix) x = std::clamp(x * gain, -1.0f, 1.0f);
    _samples = std::move(mix);
    return {};
}

// AssetDatabase::BuildData calls this once the fields have been read without problems. Any error
// added here makes it drop the clip, so a faulty recipe fails as a load problem.
void AudioClip::OnAfterLoad(LoadContext& ctx) {
    for (auto& p : Synthesize()) ctx.Error(p);
}

// ---- Sources ----

bool AudioSource::isPlaying() const {
    // Paused counts as not playing even while voices are active, so code that must tell paused
    // from finished, such as FinishEnded, has to ask isPaused() as well.
    if (_isPaused) return false;
    if (_main.isActive) return true;
    for (const Voice& v : _oneShots)
        if (v.isActive) return true;
    return false;
}

float AudioSource::time() const { return _main.isActive ? static_cast<float>(_main.position / AudioClip::kSampleRate) : 0.0f; }

void AudioSource::SetTime(float seconds) {
    // While the main voice runs, its own clip sets the limit, since the clip field may have been
    // changed after Play.
    const AudioClip* c = _main.isActive ? _main.clip.Get() : clip.Get();
    if (!c) return;
    _main.position = std::clamp(static_cast<double>(seconds) * AudioClip::kSampleRate, 0.0, static_cast<double>(c->sampleCount()));
}

void AudioSource::Play() {
    if (!isActiveAndEnabled() || !clip) return;
    // The value -1 tells Mix that there is no earlier gain. If something is already playing, the
    // gain is kept and goes on ramping from where it was.
    if (!isPlaying()) lastGain[0] = lastGain[1] = -1;  // a new sound starts at its gain, not faded in
    _main.clip = clip;
    _main.position = 0;
    _main.volumeScale = 1;
    _main.isActive = true;
    _main.serial = ++_serial;
    _isPaused = false;
}

// Unlike Play, this leaves a pause in place, so a one-shot started on a paused source waits for
// UnPause.
void AudioSource::PlayOneShot(AudioClip* oneShot, float volumeScale) {
    if (!isActiveAndEnabled() || !oneShot || oneShot->sampleCount() == 0) return;
    if (!isPlaying()) lastGain[0] = lastGain[1] = -1;
    Voice* slot = &_oneShots[0];
    for (Voice& v : _oneShots) {
        if (!v.isActive) { slot = &v; break; }
        // When no slot is free, the one with the lowest serial, the oldest sound, is replaced: of
        // serials 5, 3 and 9 it takes 3.
        if (v.serial < slot->serial) slot = &v;
    }
    // Assigning a Ref to a slot that held the same clip costs no allocation, only a shared count.
    slot->clip = oneShot;
    slot->position = 0;
    slot->volumeScale = std::max(0.0f, volumeScale);
    slot->isActive = true;
    slot->serial = ++_serial;
}

// The pause is cleared too, because FinishEnded passes over paused sources and would otherwise
// never remove a stopped one.
void AudioSource::Stop() {
    _main.isActive = false;
    _main.position = 0;
    for (Voice& v : _oneShots) v.isActive = false;
    _isPaused = false;
}

void AudioSource::Pause() { _isPaused = true; }
void AudioSource::UnPause() { _isPaused = false; }

void AudioSource::OnEnable() {
    if (AudioSystem* s = FindSystem()) s->Add(this);
    if (playOnAwake && clip) Play();
}

// The system holds plain pointers, so a source has to take itself out before it goes away. Its
// voices are stopped first, so enabling it again does not resume old sounds.
void AudioSource::OnDisable() {
    Stop();
    if (AudioSystem* s = FindSystem()) s->Remove(this);
}

// Makes an object that removes itself. With an AudioSystem, FinishEnded destroys it once its sound
// has ended; without one, its voice would never advance, so a timed Destroy is used. The null
// return comes before BeginMaking, which must be matched by EndMaking.
AudioSource* AudioSource::PlayClipAtPoint(AudioClip* c, Vector3 position, float volume) {
    if (!c || c->sampleCount() == 0) return nullptr;
    Engine::Current().BeginMaking();
    GameObject* g = GameObject::Create("One shot audio");
    g->transform().SetPosition(position);
    auto* s = g->AddComponent<AudioSource>();
    s->clip = c;
    s->volume = volume;
    s->spatialBlend = 1;
    s->Play();
    if (FindSystem()) s->isDestroyedWhenDone = true;
    else Destroy(g, c->length());  // nothing plays it: the object still goes when the sound would end
    Engine::Current().EndMaking();
    return s;
}

// ComputeGains uses the listener that registered first; the next one takes over when that one
// leaves.
void AudioListener::OnEnable() {
    if (AudioSystem* s = FindSystem()) s->AddListener(this);
}

void AudioListener::OnDisable() {
    if (AudioSystem* s = FindSystem()) s->RemoveListener(this);
}

// Walks the engine's objects instead of the system's list, so it also finds sources whose
// component is disabled.
void Audio::FindAllSources(std::vector<AudioSource*>& out) {
    out.clear();
    if (!Engine::HasCurrent()) return;
    for (const auto& g : Engine::Current().objects()) {
        if (!g || g->isDestroyPending()) continue;
        for (const auto& c : g->components())
            if (auto* s = dynamic_cast<AudioSource*>(c.get())) out.push_back(s);
    }
}

// ---- Output buffer ----

AudioOutputBuffer::AudioOutputBuffer(size_t capacityFrames, size_t primeFrames, size_t maxFrames) {
    // Rounded up to a power of two, so 1000 becomes 1024 and masking with _capacity - 1 can stand
    // in for a modulo.
    _capacity = 1;
    while (_capacity < capacityFrames) _capacity <<= 1;
    _primeFrames = std::min(primeFrames, _capacity);
    // The limits are put in order, prime <= max <= capacity, which std::clamp itself needs and
    // which lets a full buffer always start playback.
    _maxFrames = std::clamp(maxFrames, _primeFrames, _capacity);
    _data.assign(_capacity * 2, 0.0f);
}

// Both counters keep rising and are masked only when indexing, so their difference is the number
// of waiting frames, and full and empty cannot be confused.
size_t AudioOutputBuffer::available() const { return _write.load(std::memory_order_acquire) - _read.load(std::memory_order_acquire); }

// For the single writer. Takes only what fits and returns that count: with a capacity of 1024 and
// 1000 frames waiting, 24 of 100 offered frames are stored.
size_t AudioOutputBuffer::Write(const float* in, size_t frames) {
    size_t w = _write.load(std::memory_order_relaxed);
    size_t r = _read.load(std::memory_order_acquire);
    size_t n = std::min(frames, _capacity - (w - r));
    for (size_t i = 0; i < n; ++i) {
        size_t at = ((w + i) & (_capacity - 1)) * 2;
        _data[at] = in[2 * i];
        _data[at + 1] = in[2 * i + 1];
    }
    // Publishing the counter after the samples, with release, means a reader that sees the new
    // count also sees the data.
    _write.store(w + n, std::memory_order_release);
    return n;
}

// For the single reader. It fills the whole output, with silence where there is no sound, and
// returns the count of real frames. Playback begins only when _primeFrames are waiting, so that
// small delays in the writer are not heard.
size_t AudioOutputBuffer::Read(float* out, size_t frames) {
    size_t w = _write.load(std::memory_order_acquire);
    size_t r = _read.load(std::memory_order_relaxed);
    if (w - r > _maxFrames) r = w - _maxFrames;  // the game ran ahead: drop the oldest
    size_t n = 0;
    if (!_isPrimed && w - r >= _primeFrames) _isPrimed = true;
    if (_isPrimed) {
        n = std::min(frames, w - r);
        for (size_t i = 0; i < n; ++i) {
            size_t at = ((r + i) & (_capacity - 1)) * 2;
            out[2 * i] = _data[at];
            out[2 * i + 1] = _data[at + 1];
        }
        if (n < frames) _isPrimed = false;  // ran dry: wait for a cushion again
    }
    std::memset(out + 2 * n, 0, (frames - n) * 2 * sizeof(float));
    // Stored even when nothing was copied, because r may have moved past dropped frames.
    _read.store(r + n, std::memory_order_release);
    return n;
}

// Moves the counter that otherwise belongs to Read, so LateUpdate calls it only while no device is
// attached.
void AudioOutputBuffer::Discard() { _read.store(_write.load(std::memory_order_acquire), std::memory_order_release); }

// ---- The mixer ----

AudioSystem::AudioSystem() : _scratch(static_cast<size_t>(kMaxMixFrames) * 2), _output(std::make_shared<AudioOutputBuffer>()) {
    _sources.reserve(256);
}

// A source listed twice would be mixed twice and run at double speed.
void AudioSystem::Add(AudioSource* s) {
    if (std::find(_sources.begin(), _sources.end(), s) == _sources.end()) _sources.push_back(s);
}

void AudioSystem::Remove(AudioSource* s) { std::erase(_sources, s); }

void AudioSystem::AddListener(AudioListener* l) {
    if (std::find(_listeners.begin(), _listeners.end(), l) == _listeners.end()) _listeners.push_back(l);
}

void AudioSystem::RemoveListener(AudioListener* l) { std::erase(_listeners, l); }

// Gives the left and right gain of a source, before any one-shot's own scale. Mute only brings the
// gain to 0: the voices keep advancing, so unmuting picks the sound up further on.
void AudioSystem::ComputeGains(AudioSource& s, float gains[2]) const {
    float v = s.mute ? 0.0f : std::clamp(s.volume, 0.0f, 1.0f) * std::max(0.0f, masterVolume);
    float blend = std::clamp(s.spatialBlend, 0.0f, 1.0f);
    const AudioListener* listener = _listeners.empty() ? nullptr : _listeners.front();
    if (blend <= 0 || !listener) {
        gains[0] = gains[1] = v;
        return;
    }
    Transform& ears = listener->transform();
    Vector3 d = s.transform().position() - ears.position();
    float distance = d.Magnitude();
    float minD = std::max(0.01f, s.minDistance);
    // Full level up to minD, then falling as 1 / distance, and held beyond maxDistance. With
    // limits 1 and 10, a distance of 4 gives 0.25 and a distance of 50 still gives 0.1.
    float attenuation = minD / std::clamp(distance, minD, std::max(minD, s.maxDistance));
    // Runs from -1 at the left ear to 1 at the right. A source at the listener's own position has
    // no direction and is centred, which also avoids dividing by zero.
    float pan = distance > 1e-4f ? std::clamp(Vector3::Dot(d / distance, ears.right()), -1.0f, 1.0f) : 0.0f;
    // Equal power, scaled so that a sound straight ahead is as loud as a flat one.
    float angle = (pan + 1) * kPi * 0.25f;
    // For pan 0 both factors are 1.414 * 0.707 = 1; for pan 1 the right is about 1.41 and the left
    // 0.
    float left = std::sqrt(2.0f) * std::cos(angle) * attenuation, right = std::sqrt(2.0f) * std::sin(angle) * attenuation;
    gains[0] = v * (1 - blend + blend * left);
    gains[1] = v * (1 - blend + blend * right);
}

namespace {

// Adds one voice into `out`, resampled by `step` (the pitch) with linear interpolation, its gain
// ramping from g0 to g1. Returns false once a voice that does not loop has ended.
bool MixVoice(AudioSource::Voice& v, bool loop, double step, const float g0[2], const float g1[2], float* out, int frames) {
    // The position counts samples, with a fraction, and carries over from block to block. The
    // block must have at least one frame, which Mix makes sure of.
    const AudioClip* c = v.clip.Get();
    if (!c || c->sampleCount() == 0) return false;
    const float* d = c->samples();
    const double n = c->sampleCount();
    const int last = c->sampleCount() - 1;
    double pos = v.position;
    const float inv = 1.0f / static_cast<float>(frames);
    for (int i = 0; i < frames; ++i) {
        if (pos >= n) {
            if (!loop) {
                v.position = pos;
                return false;
            }
            pos = std::fmod(pos, n);
        }
        int i0 = static_cast<int>(pos);
        // After the last sample a loop blends towards the first, so the seam does not click; a
        // sound that ends holds its last sample.
        int i1 = i0 < last ? i0 + 1 : (loop ? 0 : last);
        float f = static_cast<float>(pos - i0);
        float x = d[i0] + (d[i1] - d[i0]) * f;
        // Reaches 1 on the last frame, so the next block can start its ramp at g1 without a step.
        // For 4 frames it is 0.25, 0.5, 0.75 and 1.
        float t = static_cast<float>(i + 1) * inv;
        out[2 * i] += x * (g0[0] + (g1[0] - g0[0]) * t);
        out[2 * i + 1] += x * (g0[1] + (g1[1] - g0[1]) * t);
        pos += step;
    }
    // Reports a sound that ends exactly with the block now, not one block later.
    if (pos >= n && !loop) {
        v.position = pos;
        return false;
    }
    v.position = loop ? std::fmod(pos, n) : pos;
    return true;
}

// Moves a voice as MixVoice would, but in one step and without output. From 900 in a clip of 1000
// samples, 300 frames at pitch 1 bring a loop to 200 and end any other voice.
bool SkipVoice(AudioSource::Voice& v, bool loop, double step, int64_t frames) {
    const AudioClip* c = v.clip.Get();
    if (!c || c->sampleCount() == 0) return false;
    double n = c->sampleCount();
    v.position += step * static_cast<double>(frames);
    if (v.position < n) return true;
    if (!loop) return false;
    v.position = std::fmod(v.position, n);
    return true;
}

}  // namespace

// The output is always set to silence first, then each playing source is added in. The caller
// provides room for 2 * frames floats.
void AudioSystem::Mix(float* out, int frames) {
    std::fill(out, out + 2 * static_cast<ptrdiff_t>(std::max(frames, 0)), 0.0f);
    if (frames <= 0) return;
    for (AudioSource* s : _sources) {
        if (s->isPaused() || !s->isPlaying()) continue;
        float gains[2];
        ComputeGains(*s, gains);
        if (s->lastGain[0] < 0) {
            s->lastGain[0] = gains[0];
            s->lastGain[1] = gains[1];
        }
        // Skip has to use the same limits, or the two would advance a voice differently. A pitch
        // of 0 holds a voice at its position.
        double step = std::clamp(static_cast<double>(s->pitch), 0.0, 3.0);
        AudioSource::Voice& main = s->mainVoice();
        if (main.isActive && !MixVoice(main, s->loop, step, s->lastGain, gains, out, frames)) {
            main.isActive = false;
            main.position = 0;
        }
        for (AudioSource::Voice& v : s->oneShots()) {
            if (!v.isActive) continue;
            // The scale is applied to both ends of the ramp, so one-shots share the source's gain
            // history and lastGain stays free of their own volume.
            float g0[2] = {s->lastGain[0] * v.volumeScale, s->lastGain[1] * v.volumeScale};
            float g1[2] = {gains[0] * v.volumeScale, gains[1] * v.volumeScale};
            if (!MixVoice(v, false, step, g0, g1, out, frames)) v.isActive = false;
        }
        s->lastGain[0] = gains[0];
        s->lastGain[1] = gains[1];
    }
    for (int i = 0; i < 2 * frames; ++i) out[i] = std::clamp(out[i], -1.0f, 1.0f);
    _framesMixed += frames;
}

// Leaves lastGain alone, so the next Mix ramps from the gain that was last heard.
void AudioSystem::Skip(int64_t frames) {
    if (frames <= 0) return;
    for (AudioSource* s : _sources) {
        if (s->isPaused() || !s->isPlaying()) continue;
        double step = std::clamp(static_cast<double>(s->pitch), 0.0, 3.0);
        AudioSource::Voice& main = s->mainVoice();
        if (main.isActive && !SkipVoice(main, s->loop, step, frames)) {
            main.isActive = false;
            main.position = 0;
        }
        for (AudioSource::Voice& v : s->oneShots())
            if (v.isActive && !SkipVoice(v, false, step, frames)) v.isActive = false;
    }
}

// The queued flag stops a second Destroy while the first is pending. The loop relies on Destroy
// not disabling the source at once, since Remove would then change _sources during the walk.
void AudioSystem::FinishEnded() {
    for (AudioSource* s : _sources) {
        if (!s->isDestroyedWhenDone || s->isDestroyQueued || s->isPlaying() || s->isPaused()) continue;
        s->isDestroyQueued = true;
        Destroy(s->gameObject());
    }
}

void AudioSystem::LateUpdate() {
    // Sound runs on unscaled time, so slow motion does not change it, but a time scale of exactly
    // 0 stops it.
    bool paused = Time::TimeScale() == 0 || (Engine::HasCurrent() && Engine::Current().isApplicationPaused());
    if (!paused) {
        double due = static_cast<double>(Time::UnscaledDeltaTime()) * AudioClip::kSampleRate + _carry;
        auto frames = static_cast<int64_t>(due);
        // The fraction of a frame goes into the next update: 735.6 due gives 735 now and carries
        // 0.6. Dropping it would let the sound fall steadily behind.
        _carry = due - static_cast<double>(frames);
        int mixed = static_cast<int>(std::min<int64_t>(frames, kMaxMixFrames));
        // After a long hitch the device could not take it all anyway: keep the time, play the end.
        Skip(frames - mixed);
        Mix(_scratch.data(), mixed);
        _output->Write(_scratch.data(), static_cast<size_t>(mixed));
    }
    // With no device to drain it, the buffer is emptied on each update, so a device attached later
    // does not begin with old sound.
    if (!_isDeviceAttached) _output->Discard();
    FinishEnded();
}

// ---- Registration ----

void RegisterAudioTypes() {
    // The strings are the names that asset files use, so renaming one breaks the files that
    // contain it.
    auto& r = Registry::Get();
    r.Record<AudioVoice>("AudioVoice")
        .Field("wave", &AudioVoice::wave)
        .Field("start", &AudioVoice::start)
        .Field("duration", &AudioVoice::duration)
        .Field("frequency", &AudioVoice::frequency)
        .Field("endFrequency", &AudioVoice::endFrequency)
        .Field("volume", &AudioVoice::volume)
        .Field("attack", &AudioVoice::attack)
        .Field("decay", &AudioVoice::decay)
        .Field("sustain", &AudioVoice::sustain)
        .Field("release", &AudioVoice::release)
        .Field("vibratoRate", &AudioVoice::vibratoRate)
        .Field("vibratoDepth", &AudioVoice::vibratoDepth)
        .Field("lowPass", &AudioVoice::lowPass)
        .Field("highPass", &AudioVoice::highPass)
        .Field("repeat", &AudioVoice::repeat)
        .Field("interval", &AudioVoice::interval)
        .Field("notes", &AudioVoice::notes)
        .Field("noteLength", &AudioVoice::noteLength);
    // The samples are not a field: OnAfterLoad computes them from these values.
    r.Asset<AudioClip>("AudioClip")
        .Field("name", &AudioClip::name)
        .Field("gain", &AudioClip::gain)
        .Field("tail", &AudioClip::tail)
        .Field("seed", &AudioClip::seed)
        .Field("voices", &AudioClip::voices);
    r.Component<AudioSource>("AudioSource")
        .Field("clip", &AudioSource::clip)
        .Field("volume", &AudioSource::volume)
        .Field("pitch", &AudioSource::pitch)
        .Field("loop", &AudioSource::loop)
        .Field("playOnAwake", &AudioSource::playOnAwake)
        .Field("mute", &AudioSource::mute)
        .Field("spatialBlend", &AudioSource::spatialBlend)
        .Field("minDistance", &AudioSource::minDistance)
        .Field("maxDistance", &AudioSource::maxDistance)
        .Operation("Play", &AudioSource::Play)
        .Operation("Stop", &AudioSource::Stop)
        .Operation("Pause", &AudioSource::Pause)
        .Operation("UnPause", &AudioSource::UnPause);
    r.Component<AudioListener>("AudioListener");
}

}  // namespace sb
