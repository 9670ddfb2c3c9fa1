// The frame profile: how long each stage of the engine's frame and each component type took, frame by
// frame, for `--profile` (a table at exit) and the window's F2 overlay (live, over the last second).
//
// While profiling is on (Engine::SetProfiling), the engine reads the steady clock at its stage
// boundaries, after each module's frame call and around each FixedUpdate, Update and LateUpdate that a
// component's type has of its own (TypeInfo says which; inherited empty ones are not worth a clock
// read); while it is off, nothing is read. The frame line is the engine's frame: in a window, handing
// the picture to the screen (which may wait for the display) comes after it. Modules time their inner stages (the vehicles inside
// the physics step) with a ProfileScope, which is one pointer test when nothing is profiling.
// Nothing allocates per frame: each stage and each component type has a fixed histogram of its frame
// times (16 bins per doubling), from which the 99th percentile is read to within about 3%. A type
// allocates its histogram once, the first time one of its components runs.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <string>
#include <typeindex>
#include <unordered_map>
#include <vector>

namespace sb {

// The lines of the profile, in frame order. A line's time includes its children's (physics includes
// the vehicles, which Bullet steps inside its world step); the top-level lines are parts of the frame.
enum class ProfileStage : uint8_t {
    Frame,
    Input,          // the modules' BeginFrame that read devices or the script
    Starts,         // Start of components made since the last frame
    FixedSteps,     //   all of them, this frame
    FixedUpdate,    //     components' FixedUpdate
    Physics,        //     the world's steps
    Vehicles,       //       the cars' suspension, engine and wheels, inside the world's step
    Contacts,       //       trigger and contact callbacks
    Update,         // components' Update
    Navigation,     // path searches and the crowd's step
    Animation,
    Tweens,
    Routines,       // timed sequences and delayed destroys (end-of-frame sequences too)
    LateUpdate,     // components' LateUpdate
    UI,             // scroll inertia and the layout pass
    Audio,
    Drawing,        // the renderer's work on this side of the GPU (only with a window)
    EndOfFrame,     // deferred destroys and scene loads
    OtherModules,   // modules that name no line of their own (a script player)
    kCount
};
inline constexpr int kProfileStageCount = static_cast<int>(ProfileStage::kCount);

class Profiler {
public:
    // The running engine's profiler while profiling is on, else nullptr.
    static Profiler* Active() { return sActive; }
    static int64_t Now() {
        return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
    }
    static const char* StageName(ProfileStage stage);
    static ProfileStage Parent(ProfileStage stage);  // Frame for the top-level lines and for Frame
    // `stage` is `ancestor` or lies within it.
    static bool IsWithin(ProfileStage stage, ProfileStage ancestor);

    Profiler();
    ~Profiler();
    Profiler(const Profiler&) = delete;
    Profiler& operator=(const Profiler&) = delete;

    // ---- recording (the engine, modules' scopes) ----
    void SetActive(bool active);
    bool isActive() const { return sActive == this; }
    void BeginFrame();
    void EndFrame();
    void Add(ProfileStage stage, int64_t nanoseconds) { _stages[static_cast<size_t>(stage)].frameNs += nanoseconds; }
    static constexpr uint16_t kNoType = 0xFFFF;
    // The slot of a component type; the first call for a type makes its line (and allocates).
    uint16_t TypeSlot(std::type_index type);
    // Whether the type has a callback of its own for this stage (FixedUpdate, Update or LateUpdate):
    // the others are left untimed, as their empty call costs less than reading the clock.
    bool IsTimed(uint16_t slot, ProfileStage callback) const { return (_types[slot].timed & CallbackBit(callback)) != 0; }
    void AddType(uint16_t slot, int64_t nanoseconds) {
        TypeLine& t = _types[slot];
        t.series.frameNs += nanoseconds;
        ++t.callsThisFrame;
    }

    // ---- reading ----
    struct Line {
        std::string name;
        int depth = 0;         // 0 for the frame and the types, 1 for the top-level stages, ...
        double meanMs = 0;     // per profiled frame, over the whole run
        double p99Ms = 0;
        double maxMs = 0;
        double recentMs = 0;   // mean per frame over about the last second
        double callsPerFrame = 0;  // types: calls of its frame callbacks a frame, on average
    };
    int64_t frameCount() const { return _frames; }
    // Frames a second over about the last second of real time (0 before a quarter second is over).
    double recentFrameRate() const;
    // Every stage, in frame order with its depth (the frame first).
    std::vector<Line> StageLines() const;
    // Every component type with frame callbacks of its own that ran, the slowest (by mean) first; by
    // the last second with `byRecent`.
    std::vector<Line> TypeLines(bool byRecent = false) const;
    // The table `--profile` prints.
    std::string FormatTable() const;

private:
    // Frame times in nanoseconds: bin 0 holds everything below 64 ns, then 16 bins per doubling
    // up to 2^36 ns (over a minute), the last bin holding anything longer.
    static constexpr int kSubBins = 16, kFirstOctave = 6, kLastOctave = 35;
    static constexpr int kBins = 1 + (kLastOctave - kFirstOctave + 1) * kSubBins;
    // The last second is kept as four quarter-second buckets and the one filling now.
    static constexpr int kRecentBuckets = 5;
    static constexpr int64_t kBucketNs = 250'000'000;
    struct Series {
        int64_t frameNs = 0;  // this frame so far
        int64_t totalNs = 0;
        int64_t maxNs = 0;
        std::array<int64_t, kRecentBuckets> recentNs{};
        std::array<uint32_t, kBins> bins{};
    };
    static constexpr uint8_t CallbackBit(ProfileStage s) {
        return s == ProfileStage::FixedUpdate ? 1 : s == ProfileStage::Update ? 2 : s == ProfileStage::LateUpdate ? 4 : 0;
    }
    struct TypeLine {
        std::string name;
        uint8_t timed = 0;  // CallbackBit of each callback it has
        Series series;
        uint32_t callsThisFrame = 0;
        uint64_t calls = 0;
    };
    static int BinOf(int64_t ns);
    static double BinMiddleNs(int bin);
    void Close(Series& s);
    Line Read(const Series& s, std::string name, int depth) const;
    double P99Ns(const Series& s) const;
    double RecentNs(const Series& s) const;

    static inline Profiler* sActive = nullptr;
    std::array<Series, kProfileStageCount> _stages{};
    std::vector<TypeLine> _types;
    std::unordered_map<std::type_index, uint16_t> _typeSlots;
    int64_t _frames = 0;
    int64_t _frameStart = 0;
    // The recent buckets: which one fills, and the frames and real time each holds.
    int _bucket = 0;
    int64_t _bucketStart = 0;
    std::array<uint32_t, kRecentBuckets> _bucketFrames{};
    std::array<int64_t, kRecentBuckets> _bucketNs{};
};

// Times a stage of a module's own work into the active profiler; nothing when none is active.
class ProfileScope {
public:
    explicit ProfileScope(ProfileStage stage) : ProfileScope(Profiler::Active(), stage) {}
    ProfileScope(Profiler* profiler, ProfileStage stage)
        : _profiler(profiler), _stage(stage), _start(profiler ? Profiler::Now() : 0) {}
    ~ProfileScope() {
        if (_profiler) _profiler->Add(_stage, Profiler::Now() - _start);
    }
    ProfileScope(const ProfileScope&) = delete;
    ProfileScope& operator=(const ProfileScope&) = delete;

private:
    Profiler* _profiler;
    ProfileStage _stage;
    int64_t _start;
};

}  // namespace sb
