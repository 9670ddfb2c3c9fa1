// Audio: listing and muting sources, one-shots that end by themselves, playback time against real and
// game time, the mix (gains, placement, pitch), recipe synthesis and its errors, the output buffer.
#include <cmath>
#include <filesystem>
#include <fstream>
#include <set>

#include <unistd.h>

#include <gtest/gtest.h>

#include "platform/Audio.h"
#include "platform/Engine.h"
#include "platform/PlatformTypes.h"
#include "platform/Time.h"

using namespace sb;
namespace fs = std::filesystem;

namespace {

// Sample frames per second, used to turn seconds into frame counts; a tolerance such as 2.0f /
// kRate means two samples.
constexpr int kRate = AudioClip::kSampleRate;

// A flat clip makes levels easy to predict: wherever playback stands, a mixed sample is `value`
// times the gains. The caller owns the clip and hands sources a plain pointer to it.
std::unique_ptr<AudioClip> ConstantClip(float seconds, float value = 0.5f) {
    auto c = std::make_unique<AudioClip>();
    c->SetSamples(std::vector<float>(static_cast<size_t>(seconds * kRate), value));
    return c;
}

// Synthesis problems are reported without ending the test, so the clip comes back even when its
// recipe failed.
std::unique_ptr<AudioClip> Recipe(std::vector<AudioVoice> voices, float tail = 0) {
    auto c = std::make_unique<AudioClip>();
    c->voices = std::move(voices);
    c->tail = tail;
    auto problems = c->Synthesize();
    EXPECT_TRUE(problems.empty()) << (problems.empty() ? "" : problems.front());
    return c;
}

// Rising zero crossings per second in [from, to) seconds: the frequency of a plain tone.
float MeasuredFrequency(const AudioClip& c, float from, float to) {
    // The divisor below is the requested window even when `b` is cut to the clip's end, so the
    // window must lie inside the clip for a true reading. For 440 Hz over 0.1 to 0.9 s, about 352
    // crossings / 0.8 s gives 440; one crossing more or less moves the result by 1.25 Hz.
    int a = static_cast<int>(from * kRate), b = std::min(c.sampleCount(), static_cast<int>(to * kRate));
    int crossings = 0;
    // Starting at a + 1 keeps i - 1 inside the window. A sample of exactly 0 counts only as the
    // upper side, so a cycle that touches zero is not counted twice.
    for (int i = a + 1; i < b; ++i) crossings += c.samples()[i - 1] < 0 && c.samples()[i] >= 0;
    return crossings / (to - from);
}

class AudioTest : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterPlatformTypes();
        engine = std::make_unique<Engine>(EngineSettings{SB_TEST_FIXTURES, 5});
        InstallPlatformModules(*engine, {});
        // The lookup comes after the modules are installed. If it finds nothing, the fatal assert
        // makes GoogleTest skip the test body, so tests use `audio` without checking it.
        audio = engine->FindModule<AudioSystem>();
        ASSERT_TRUE(audio);
    }
    void TearDown() override {
        engine.reset();
        // The scale is set through a static call, so a test that leaves it at 0 or 0.04 would
        // otherwise pass it on to the next one.
        Time::SetTimeScale(1);
    }
    // With playOnAwake off, a source sounds only once the test calls Play or PlayOneShot. `c` may
    // be null for a source that is given only one-shots.
    AudioSource* Source(const char* name, AudioClip* c, float volume = 1) {
        auto* s = GameObject::Create(name)->AddComponent<AudioSource>();
        s->playOnAwake = false;
        s->clip = c;
        s->volume = volume;
        return s;
    }
    // The left and right output of one mixed frame, the system's own mixing aside.
    std::pair<float, float> MixOne() {
        float out[2 * 64];
        audio->Mix(out, 64);
        // The samples are interleaved, so the last of the 64 frames sits at 2 * 63 = 126 (left)
        // and 127 (right). Taking the last frame leaves a gain ramp the most room to settle.
        return {out[126], out[127]};
    }

    std::unique_ptr<Engine> engine;
    AudioSystem* audio = nullptr;
};

TEST_F(AudioTest, EverySourceIsListedAndItsVolumeCanBeSavedMutedAndRestored) {
    auto music = ConstantClip(2);
    AudioSource* radio = Source("Radio", music.get(), 0.4f);
    radio->loop = true;
    radio->Play();
    AudioSource* siren = Source("Siren", music.get(), 0.8f);
    GameObject* hidden = GameObject::Create("Hidden");
    hidden->SetActive(false);
    // The horn is inactive only through its parent, which checks that the listing also reaches
    // below inactive objects.
    AudioSource* parked = GameObject::Create("Horn", &hidden->transform())->AddComponent<AudioSource>();
    parked->volume = 0.6f;

    std::vector<AudioSource*> all;
    Audio::FindAllSources(all);
    // This must be fatal, because the code below relies on index 1 being the siren.
    ASSERT_EQ(all, (std::vector<AudioSource*>{radio, siren, parked})) << "inactive objects' sources too, in scene order";

    // The dance: remember every volume, mute everything, then put the volumes back.
    std::vector<float> volumes;
    for (AudioSource* s : all) {
        volumes.push_back(s->volume);
        s->volume = 0;
    }
    EXPECT_EQ(MixOne(), (std::pair<float, float>{0, 0})) << "muted sources are silent";
    Destroy(siren->gameObject());
    // The list is taken again only after a tick, so the destruction has been carried out by then.
    engine->Tick(0.02f);
    std::vector<AudioSource*> after;
    Audio::FindAllSources(after);
    EXPECT_EQ(after.size(), 2u) << "a destroyed source is no longer listed";
    // `volumes` runs parallel to `all`. Index 1 is the destroyed siren, whose pointer must not be
    // followed any more.
    for (size_t i = 0; i < volumes.size(); ++i)
        if (i != 1) all[i]->volume = volumes[i];
    EXPECT_FLOAT_EQ(radio->volume, 0.4f);
    auto [left, right] = MixOne();
    // Only the radio was ever started, so the level is its sample 0.5 times its volume 0.4, or
    // 0.2, the same on both sides.
    EXPECT_NEAR(left, 0.5f * 0.4f, 1e-6f) << "the restored volume is heard again";
    EXPECT_NEAR(right, 0.5f * 0.4f, 1e-6f);
}

TEST_F(AudioTest, OneShotsEndByThemselves) {
    auto shot = ConstantClip(0.1f);
    AudioSource* at = AudioSource::PlayClipAtPoint(shot.get(), {3, 0, 0}, 0.7f);
    ASSERT_TRUE(at);
    // The Ref turns false once the object is destroyed, while the raw `at` would dangle; past that
    // point only `temp` may be asked.
    Ref<GameObject> temp = at->gameObject();
    EXPECT_TRUE(at->isPlaying());
    EXPECT_FLOAT_EQ(at->spatialBlend, 1) << "placed in the world";
    for (int i = 0; i < 4; ++i) engine->Tick(0.02f);  // 0.08 s
    ASSERT_TRUE(temp) << "still sounding";
    EXPECT_TRUE(at->isPlaying());
    // The fifth tick brings the total to about 0.1 s, the clip's length; the sixth leaves room for
    // rounding and for the object's removal.
    engine->Tick(0.02f);
    engine->Tick(0.02f);
    EXPECT_FALSE(temp) << "the temporary object went when its sound ended";

    // On a source of its own, a one-shot ends and the source stays, quiet.
    AudioSource* gun = Source("Gun", nullptr);
    gun->PlayOneShot(shot.get(), 0.5f);
    // The second argument scales one shot alone and is 1 when left out, so the two add up to 0.5 *
    // (0.5 + 1) = 0.75.
    gun->PlayOneShot(shot.get());
    EXPECT_TRUE(gun->isPlaying());
    EXPECT_NEAR(MixOne().first, 0.5f * 1.5f, 1e-6f) << "overlapping one-shots add up";
    // Six ticks are 0.12 s, past the 0.1 s clip.
    for (int i = 0; i < 6; ++i) engine->Tick(0.02f);
    EXPECT_FALSE(gun->isPlaying());
    EXPECT_EQ(MixOne().first, 0.0f);

    // A disabled source plays nothing.
    gun->SetEnabled(false);
    gun->PlayOneShot(shot.get());
    EXPECT_FALSE(gun->isPlaying());
}

TEST_F(AudioTest, PlaybackFollowsRealTimeAndHoldsWhileTheGameIsPaused) {
    auto song = ConstantClip(1);
    AudioSource* s = Source("Song", song.get());
    s->Play();
    Time::SetTimeScale(0.04f);  // slow motion does not drag the music
    // 25 ticks of 0.02 s are 0.5 s of real time; playback tied to game time would have reached
    // only 0.02 s.
    for (int i = 0; i < 25; ++i) engine->Tick(0.02f);
    EXPECT_NEAR(s->time(), 0.5f, 2.0f / kRate);
    Time::SetTimeScale(0);  // a rewarded video: everything holds
    for (int i = 0; i < 25; ++i) engine->Tick(0.02f);
    EXPECT_NEAR(s->time(), 0.5f, 2.0f / kRate);
    Time::SetTimeScale(1);
    for (int i = 0; i < 20; ++i) engine->Tick(0.02f);
    EXPECT_NEAR(s->time(), 0.9f, 2.0f / kRate);
    // Another 0.12 s on top of 0.9 passes the 1 s end, where a source that does not loop stops and
    // its time returns to 0.
    for (int i = 0; i < 6; ++i) engine->Tick(0.02f);
    EXPECT_FALSE(s->isPlaying()) << "the clip ended";
    EXPECT_EQ(s->time(), 0.0f);

    // Looping wraps; Pause holds the place; pitch 2 plays twice as fast.
    s->loop = true;
    s->pitch = 2;
    s->Play();
    for (int i = 0; i < 30; ++i) engine->Tick(0.02f);  // 0.6 s at double speed: 1.2 s of clip
    // 1.2 s into a 1 s clip wraps to 0.2 s. The tolerance is doubled because at pitch 2 each
    // output sample moves two clip samples.
    EXPECT_NEAR(s->time(), 0.2f, 4.0f / kRate);
    // A paused source reports that it is not playing, as an ended one does, but keeps its time so
    // that UnPause can go on from there.
    s->Pause();
    for (int i = 0; i < 10; ++i) engine->Tick(0.02f);
    EXPECT_NEAR(s->time(), 0.2f, 4.0f / kRate);
    EXPECT_FALSE(s->isPlaying());
    s->UnPause();
    EXPECT_TRUE(s->isPlaying());
}

TEST_F(AudioTest, TheSilentDeviceTakesTheSameSamplesAsAFrameTimeWorthOfSound) {
    // Uneven frame times: the remainder of a sample carries over, so nothing drifts.
    const float frames[] = {0.016f, 0.017f, 0.0333f, 0.001f, 0.1f, 0.016f};
    // The six frame times add up to 0.1833 s, so 50 rounds make 300 ticks and about 9.165 s.
    // Dropping the fraction of a sample on each tick could lose up to 300 samples, far outside the
    // tolerance of 1.
    double total = 0;
    for (int round = 0; round < 50; ++round)
        for (float dt : frames) {
            engine->Tick(dt);
            total += dt;
        }
    EXPECT_NEAR(static_cast<double>(audio->framesMixed()), total * kRate, 1.0);
    EXPECT_EQ(audio->output()->available(), 0u) << "headless, the silent device empties the buffer every frame";

    // Nothing here reads the buffer in the device's place, so one tick's samples, 0.02 * kRate,
    // stay in it to be counted.
    audio->SetDeviceAttached(true);
    engine->Tick(0.02f);
    EXPECT_NEAR(static_cast<double>(audio->output()->available()), 0.02 * kRate, 1.0) << "with a device the samples wait for it";
}

TEST_F(AudioTest, SpatialSourcesArePlacedAroundTheListener) {
    GameObject* camera = GameObject::Create("Camera");
    camera->AddComponent<AudioListener>();
    camera->transform().SetRotation(Quaternion::Euler(0, 90, 0));  // facing +X: its right is -Z
    auto tone = ConstantClip(1);
    AudioSource* s = Source("Car", tone.get());
    s->spatialBlend = 1;
    s->loop = true;
    s->Play();
    s->transform().SetPosition({0, 0, -2});  // on the listener's right, 2 m away
    auto [l, r] = MixOne();
    auto [l2, r2] = MixOne();  // past the gain ramp
    EXPECT_GT(r2, 4 * l2) << "heard on the right";
    s->transform().SetPosition({0, 0, -8});
    // This block is mixed and thrown away so that the ramp from the old gain is over before the
    // next one is measured.
    MixOne();
    auto [l3, r3] = MixOne();
    // Loudness falls as one over distance: 2 m / 8 m = 0.25.
    EXPECT_NEAR(r3 / r2, 0.25f, 0.01f) << "four times as far, a quarter as loud";
    s->spatialBlend = 0;
    MixOne();
    auto [l4, r4] = MixOne();
    EXPECT_FLOAT_EQ(l4, r4) << "a flat source ignores the listener";
    (void)l;
    (void)r;
    (void)l3;
}

// ---- Recipes ----

struct RecipeLength {
    const char* what;
    AudioVoice voice;
    float tail;
    // The expected clip length, checked to within one sample.
    float seconds;
};

TEST(AudioClipRecipe, LengthsComeFromStartsRepeatsNotesAndTail) {
    AudioVoice burst;
    burst.wave = AudioWave::Noise;
    burst.duration = 0.1f;
    AudioVoice repeated = burst;
    repeated.repeat = 3;
    // The interval runs from start to start, not from end to start: 2 * 0.5 + 0.1 = 1.1.
    repeated.interval = 0.5f;  // 0, 0.5, 1.0, the last ending at 1.1
    AudioVoice late = burst;
    late.start = 0.25f;
    AudioVoice tune;
    // C4 takes one step, the held E4 two, the rest one and G4 one: 5 * 0.2 = 1 s. No interval is
    // set, so the second pass follows directly and makes 2 s.
    tune.notes = "C4 E4*2 . G4";
    tune.noteLength = 0.2f;  // 5 steps
    tune.repeat = 2;
    const RecipeLength cases[] = {
        {"one burst", burst, 0, 0.1f},
        {"three bursts half a second apart", repeated, 0, 1.1f},
        {"a late start", late, 0, 0.35f},
        {"a tail of silence", burst, 0.4f, 0.5f},
        {"notes with a hold and a rest, twice", tune, 0, 2.0f},
    };
    for (const auto& c : cases) {
        auto clip = Recipe({c.voice}, c.tail);
        EXPECT_NEAR(clip->length(), c.seconds, 1.0f / kRate) << c.what;
    }
}

TEST(AudioClipRecipe, TonesSweepsAndNoiseSoundAsAsked) {
    AudioVoice a4;
    a4.duration = 1;
    a4.frequency = 440;
    a4.volume = 0.8f;
    auto tone = Recipe({a4});
    EXPECT_NEAR(MeasuredFrequency(*tone, 0.1f, 0.9f), 440, 3);
    float peak = 0;
    for (int i = 0; i < tone->sampleCount(); ++i) peak = std::max(peak, std::fabs(tone->samples()[i]));
    EXPECT_NEAR(peak, 0.8f, 0.01f);

    AudioVoice sweep = a4;
    sweep.frequency = 200;
    sweep.endFrequency = 800;
    auto siren = Recipe({sweep});
    // A tenth of a second holds few cycles, so one crossing is worth 10 Hz and the bounds are
    // loose. An even rise from 200 to 800 averages 230 Hz in the first tenth and 770 Hz in the
    // last.
    EXPECT_LT(MeasuredFrequency(*siren, 0.0f, 0.1f), 260);
    EXPECT_GT(MeasuredFrequency(*siren, 0.9f, 1.0f), 700);

    AudioVoice note;
    note.notes = "A5";
    note.noteLength = 0.5f;
    EXPECT_NEAR(MeasuredFrequency(*Recipe({note}), 0.05f, 0.45f), 880, 5) << "A5 is 880 Hz";

    // The same recipe makes the same noise; another seed another.
    AudioVoice hiss;
    hiss.wave = AudioWave::Noise;
    hiss.duration = 0.05f;
    auto n1 = Recipe({hiss}), n2 = Recipe({hiss});
    // Built by hand because Recipe takes no seed, and the seed has to be set before Synthesize
    // runs.
    auto n3 = std::make_unique<AudioClip>();
    n3->voices = {hiss};
    n3->seed = 9;
    ASSERT_TRUE(n3->Synthesize().empty());
    EXPECT_TRUE(std::equal(n1->samples(), n1->samples() + n1->sampleCount(), n2->samples()));
    // The comparison reads n3 over n1's length, which fits because both recipes last equally long.
    EXPECT_FALSE(std::equal(n1->samples(), n1->samples() + n1->sampleCount(), n3->samples()));
}

TEST(AudioClipRecipe, ABadRecipeFailsItsLoadWithTheReason) {
    RegisterPlatformTypes();
    // The process id keeps test runs going on at the same time out of each other's files.
    fs::path dir = fs::temp_directory_path() / ("sb-audio-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const std::pair<const char*, const char*> cases[] = {
        {R"({"voices": [{"notes": "C4 H4"}]})", "cannot read \"H4\""},
        {R"({"voices": [{"duration": 0}]})", "duration must be more than 0"},
        {R"({"voices": []})", "at least one voice"},
        {R"({"voices": [{"duration": 200}]})", "at most 120 s"},
        {R"({"voices": [{"frequency": -5}]})", "frequency"},
    };
    int i = 0;
    for (auto& [body, message] : cases) {
        std::string file = "bad" + std::to_string(i++) + ".json";
        std::string text = body;
        // Position 1 is just after the opening brace, so the shared header becomes the first
        // fields of the object; its trailing comma needs a body that has a field of its own.
        text.insert(1, R"("kind": "asset", "type": "AudioClip", )");
        // The temporary stream closes at the end of this statement, so the text is on disk before
        // the database reads it.
        std::ofstream(dir / file) << text;
        AssetDatabase db(dir.string());
        std::vector<LoadIssue> issues;
        EXPECT_EQ(db.LoadData(file, issues), nullptr) << body;
        bool found = false;
        // One and the same issue must name the file and contain the expected text; other issues
        // beside it are allowed.
        for (auto& issue : issues) found |= issue.file == file && issue.message.find(message) != std::string::npos;
        EXPECT_TRUE(found) << body << ": " << (issues.empty() ? "no problem reported" : issues.front().ToString());
    }
    fs::remove_all(dir);
}

TEST(AudioClipRecipe, TheGamesSoundsAllLoad) {
    RegisterPlatformTypes();
    AssetDatabase db(std::string(SB_SOURCE_DIR) + "/assets");
    std::set<std::string> names;
    int songs = 0;
    for (const auto& e : fs::directory_iterator(std::string(SB_SOURCE_DIR) + "/assets/sounds")) {
        std::string rel = "sounds/" + e.path().filename().string();
        std::vector<LoadIssue> issues;
        auto* clip = db.Load<AudioClip>(rel, issues);
        // Anything in the folder that does not load as a clip ends the test here, with the first
        // issue as the reason.
        ASSERT_TRUE(clip) << rel << ": " << (issues.empty() ? "not a clip" : issues.front().ToString());
        EXPECT_GT(clip->length(), 0.02f) << rel;
        EXPECT_TRUE(names.insert(clip->name).second) << "two clips named " << clip->name;
        // rfind with position 0 can match only at the start, so this adds 1 for a name that begins
        // with the prefix.
        songs += clip->name.rfind("RadioSong", 0) == 0;
    }
    EXPECT_GE(songs, 3) << "the radio has several songs";
}

// ---- The output buffer ----

TEST(AudioOutput, TheDeviceWaitsForACushionAndDropsWhatIsTooOld) {
    // Room for 64 frames, a cushion of 16 before reading starts, and at most 32 kept waiting.
    AudioOutputBuffer ring(64, 16, 32);
    float in[2 * 64], out[2 * 64];
    // Both channels of frame i hold the value i, so a value read back tells which frame it was.
    for (int i = 0; i < 64; ++i) in[2 * i] = in[2 * i + 1] = static_cast<float>(i);

    ring.Write(in, 10);
    EXPECT_EQ(ring.Read(out, 8), 0u) << "fewer than the cushion: silence";
    EXPECT_EQ(out[0], 0.0f);
    // Offset 20 is frame 10 at two floats a frame, so the ring now holds frames 0 to 15, exactly
    // the cushion. The refused read took nothing, and reading starts at frame 0.
    ring.Write(in + 20, 6);
    EXPECT_EQ(ring.Read(out, 8), 8u);
    EXPECT_EQ(out[0], 0.0f);
    EXPECT_EQ(out[14], 7.0f);
    EXPECT_EQ(ring.Read(out, 12), 8u) << "what is left, then silence";
    EXPECT_EQ(out[2 * 11], 0.0f);
    ring.Write(in, 8);
    EXPECT_EQ(ring.Read(out, 4), 0u) << "after running dry it waits for the cushion again";

    AudioOutputBuffer late(64, 16, 32);
    // 48 waiting frames are 16 over the limit of 32, so the read drops frames 0 to 15 and begins
    // at 16.
    late.Write(in, 48);
    ASSERT_EQ(late.Read(out, 4), 4u);
    EXPECT_EQ(out[0], 16.0f) << "only the newest 32 frames are kept waiting";
    // The read left 32 - 4 = 28 frames, so 36 of the 64 offered find room, and Write returns the
    // number it took.
    EXPECT_EQ(late.Write(in, 64), 64u - 28u) << "a full ring takes what fits";
}

}  // namespace
