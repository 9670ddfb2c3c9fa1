/*
 * Collects nanoseconds per engine stage and per component type during a frame, then turns them
 * into means, maxima, 99th percentiles and recent averages. Add and AddType only raise a series'
 * frameNs; EndFrame folds that into totals, histogram and the current bucket through Close, so the
 * readers see a frame's times only once it has ended. SetActive(true) comes first, then BeginFrame
 * and EndFrame in pairs, with TypeSlot supplying the slot that IsTimed and AddType index by.
 * StageLines and TypeLines build their rows through Read, and FormatTable prints both.
 */
#include "platform/Profiler.h"

#include <cxxabi.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "platform/Registry.h"

namespace sb {

namespace {

struct StageInfo {
    const char* name;
    ProfileStage parent;
};

// Indexed by the numeric value of ProfileStage, so the rows must stay in the enum's order. A
// missing last row would still compile and leave a null name. Frame is its own parent, which is
// where walks up the tree end.
constexpr StageInfo kStages[kProfileStageCount] = {
    {"frame", ProfileStage::Frame},
    {"input", ProfileStage::Frame},
    {"starts", ProfileStage::Frame},
    {"fixed steps", ProfileStage::Frame},
    {"FixedUpdate (components)", ProfileStage::FixedSteps},
    {"physics", ProfileStage::FixedSteps},
    {"vehicles", ProfileStage::Physics},
    {"contacts and triggers", ProfileStage::Physics},
    {"Update (components)", ProfileStage::Frame},
    {"navigation", ProfileStage::Frame},
    {"animation", ProfileStage::Frame},
    {"tweens", ProfileStage::Frame},
    {"routines", ProfileStage::Frame},
    {"LateUpdate (components)", ProfileStage::Frame},
    {"UI", ProfileStage::Frame},
    {"audio", ProfileStage::Frame},
    {"drawing", ProfileStage::Frame},
    {"end of frame", ProfileStage::Frame},
    {"other modules", ProfileStage::Frame},
};

// Counts the steps up to Frame: Vehicles goes to Physics, FixedSteps, then Frame, giving 3, while
// Frame itself gives 0.
int Depth(ProfileStage s) {
    int depth = 0;
    for (; s != ProfileStage::Frame; s = Profiler::Parent(s)) ++depth;
    return depth;
}

// A type's name as the scene files know it; unregistered types go by their C++ name.
std::string TypeName(std::type_index type, const TypeInfo* info) {
    if (info) return info->name;
    int status = 0;
    char* demangled = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
    // Copies the text before the free below, since __cxa_demangle returns a malloc'd buffer; on
    // failure that is null, which free accepts.
    std::string name = status == 0 && demangled ? demangled : type.name();
    std::free(demangled);
    return name;
}

}  // namespace

const char* Profiler::StageName(ProfileStage stage) { return kStages[static_cast<size_t>(stage)].name; }

ProfileStage Profiler::Parent(ProfileStage stage) { return kStages[static_cast<size_t>(stage)].parent; }

// The ancestor test comes before the Frame test so that every stage, Frame included, counts as
// within Frame. Without the second test the loop would never end, as Frame's parent is Frame.
bool Profiler::IsWithin(ProfileStage stage, ProfileStage ancestor) {
    for (;; stage = Parent(stage)) {
        if (stage == ancestor) return true;
        if (stage == ProfileStage::Frame) return false;
    }
}

Profiler::Profiler() = default;

Profiler::~Profiler() {
    // Clears the shared pointer only if it is this profiler's, so destroying an inactive one
    // leaves another's recording running.
    if (sActive == this) sActive = nullptr;
}

// Switching on again keeps the totals, maxima, histograms and frame count, so whole-run figures
// span the pauses; only the unfinished frame and the recent buckets restart. Activating one
// profiler displaces whichever was active.
void Profiler::SetActive(bool active) {
    if (active == isActive()) return;
    sActive = active ? this : nullptr;
    if (!active) return;
    // What was recent when profiling stopped is not recent now.
    auto clear = [](Series& s) {
        s.frameNs = 0;
        s.recentNs.fill(0);
    };
    for (Series& s : _stages) clear(s);
    for (TypeLine& t : _types) {
        clear(t.series);
        t.callsThisFrame = 0;
    }
    _bucket = 0;
    _bucketFrames.fill(0);
    _bucketNs.fill(0);
    _bucketStart = Now();
}

void Profiler::BeginFrame() { _frameStart = Now(); }

void Profiler::EndFrame() {
    const int64_t now = Now();
    // Must precede the Close calls, or the frame's own time would be counted in the next frame.
    Add(ProfileStage::Frame, now - _frameStart);
    ++_frames;
    ++_bucketFrames[static_cast<size_t>(_bucket)];
    for (Series& s : _stages) Close(s);
    for (TypeLine& t : _types) {
        Close(t.series);
        t.calls += t.callsThisFrame;
        t.callsThisFrame = 0;
    }
    // Real time since the bucket opened, including the gaps between frames, which the frame stage
    // leaves out.
    _bucketNs[static_cast<size_t>(_bucket)] = now - _bucketStart;
    if (now - _bucketStart < kBucketNs) return;
    // The ring moves on to its oldest bucket, which is emptied before it fills again. It advances
    // at most once per frame, so a two-second frame makes one two-second bucket rather than eight.
    _bucket = (_bucket + 1) % kRecentBuckets;
    _bucketStart = now;
    const auto b = static_cast<size_t>(_bucket);
    _bucketFrames[b] = 0;
    _bucketNs[b] = 0;
    for (Series& s : _stages) s.recentNs[b] = 0;
    for (TypeLine& t : _types) t.series.recentNs[b] = 0;
}

// Runs for every series each frame, even one with no time, so that its bins always add up to
// _frames, as P99Ns needs.
void Profiler::Close(Series& s) {
    const int64_t v = std::max<int64_t>(0, s.frameNs);
    s.frameNs = 0;
    s.totalNs += v;
    s.maxNs = std::max(s.maxNs, v);
    ++s.bins[static_cast<size_t>(BinOf(v))];
    s.recentNs[static_cast<size_t>(_bucket)] += v;
}

// Slots are indices into _types, which only grows, so a slot stays valid for the profiler's
// lifetime.
uint16_t Profiler::TypeSlot(std::type_index type) {
    if (auto it = _typeSlots.find(type); it != _typeSlots.end()) return it->second;
    const TypeInfo* info = Registry::Get().Find(type);
    std::string name = TypeName(type, info);
    // Two type ids of one name (a type seen through two libraries) share a line.
    for (size_t i = 0; i < _types.size(); ++i)
        if (_types[i].name == name) return _typeSlots[type] = static_cast<uint16_t>(i);
    // The last 16-bit value is reserved as the "no slot" answer; callers must test for it, because
    // IsTimed and AddType index without a check.
    if (_types.size() >= kNoType) return kNoType;
    TypeLine& t = _types.emplace_back();
    t.name = std::move(name);
    // An unregistered type (a test's) is timed in full.
    t.timed = static_cast<uint8_t>((!info || info->hasFixedUpdate ? CallbackBit(ProfileStage::FixedUpdate) : 0) |
                                   (!info || info->hasUpdate ? CallbackBit(ProfileStage::Update) : 0) |
                                   (!info || info->hasLateUpdate ? CallbackBit(ProfileStage::LateUpdate) : 0));
    // The frames before its first call took it no time.
    t.series.bins[0] = static_cast<uint32_t>(_frames);
    return _typeSlots[type] = static_cast<uint16_t>(_types.size() - 1);
}

// ---- The histogram ----

int Profiler::BinOf(int64_t ns) {
    if (ns < (int64_t{1} << kFirstOctave)) return 0;
    const int octave = std::bit_width(static_cast<uint64_t>(ns)) - 1;
    if (octave > kLastOctave) return kBins - 1;
    // Takes the four bits below the leading one, which split each doubling into 16 equal steps.
    const int sub = static_cast<int>((ns >> (octave - 4)) & (kSubBins - 1));
    return 1 + (octave - kFirstOctave) * kSubBins + sub;
}

// Inverse of BinOf: bin 10 gives octave 6, sub-bin 9 and a step of 4 ns, so (16 + 9 + 0.5) * 4 =
// 102 ns.
double Profiler::BinMiddleNs(int bin) {
    if (bin == 0) return 0;
    const int octave = kFirstOctave + (bin - 1) / kSubBins, sub = (bin - 1) % kSubBins;
    const double step = std::ldexp(1.0, octave - 4);
    return (kSubBins + sub + 0.5) * step;
}

double Profiler::P99Ns(const Series& s) const {
    if (_frames == 0) return 0;
    // The smallest time at least 99% of the frames stay within.
    const auto rank = static_cast<uint64_t>((_frames * 99 + 99) / 100);
    // The rank is 99% of the frames rounded up: 198 of 200, but 50 of 50, so short runs report the
    // slowest frame's bin.
    uint64_t seen = 0;
    for (int b = 0; b < kBins; ++b) {
        seen += s.bins[static_cast<size_t>(b)];
        // A bin's middle can lie above every time in it, so the cap keeps the percentile from
        // exceeding the maximum.
        if (seen >= rank) return std::min(BinMiddleNs(b), static_cast<double>(s.maxNs));
    }
    return static_cast<double>(s.maxNs);
}

double Profiler::RecentNs(const Series& s) const {
    // The completed buckets; only the filling one in the first quarter second.
    int64_t ns = 0;
    uint32_t frames = 0;
    for (int b = 0; b < kRecentBuckets; ++b) {
        // The filling bucket is skipped because it holds only part of its span.
        if (b == _bucket) continue;
        ns += s.recentNs[static_cast<size_t>(b)];
        frames += _bucketFrames[static_cast<size_t>(b)];
    }
    if (frames == 0) {
        ns = s.recentNs[static_cast<size_t>(_bucket)];
        frames = _bucketFrames[static_cast<size_t>(_bucket)];
    }
    return frames ? static_cast<double>(ns) / frames : 0.0;
}

// Unlike RecentNs this has no fallback to the filling bucket, so it reads 0 until one completes.
// Four buckets of 15 frames and 0.25 s each give 60.
double Profiler::recentFrameRate() const {
    int64_t ns = 0;
    uint32_t frames = 0;
    for (int b = 0; b < kRecentBuckets; ++b) {
        if (b == _bucket) continue;
        ns += _bucketNs[static_cast<size_t>(b)];
        frames += _bucketFrames[static_cast<size_t>(b)];
    }
    return ns > 0 ? frames * 1e9 / static_cast<double>(ns) : 0.0;
}

// ---- Reading ----

Profiler::Line Profiler::Read(const Series& s, std::string name, int depth) const {
    Line l;
    l.name = std::move(name);
    l.depth = depth;
    // Divides by all profiled frames, so frames in which a type did not run lower its mean.
    if (_frames > 0) l.meanMs = static_cast<double>(s.totalNs) / static_cast<double>(_frames) * 1e-6;
    l.p99Ms = P99Ns(s) * 1e-6;
    l.maxMs = static_cast<double>(s.maxNs) * 1e-6;
    l.recentMs = RecentNs(s) * 1e-6;
    return l;
}

std::vector<Profiler::Line> Profiler::StageLines() const {
    std::vector<Line> lines;
    lines.reserve(kProfileStageCount);
    for (int i = 0; i < kProfileStageCount; ++i) {
        auto stage = static_cast<ProfileStage>(i);
        lines.push_back(Read(_stages[static_cast<size_t>(i)], StageName(stage), Depth(stage)));
    }
    return lines;
}

std::vector<Profiler::Line> Profiler::TypeLines(bool byRecent) const {
    std::vector<Line> lines;
    lines.reserve(_types.size());
    for (const TypeLine& t : _types) {
        if (!t.timed) continue;
        Line l = Read(t.series, t.name, 0);
        if (_frames > 0) l.callsPerFrame = static_cast<double>(t.calls) / static_cast<double>(_frames);
        lines.push_back(std::move(l));
    }
    // Stable, so types with equal times keep the order in which they first ran.
    std::stable_sort(lines.begin(), lines.end(), [byRecent](const Line& a, const Line& b) {
        return byRecent ? a.recentMs > b.recentMs : a.meanMs > b.meanMs;
    });
    return lines;
}

std::string Profiler::FormatTable() const {
    std::vector<Line> stages = StageLines(), types = TypeLines();
    size_t width = 28;
    // Each depth level indents by two spaces, which must fit in the name column to keep the
    // numbers aligned.
    for (const Line& l : stages) width = std::max(width, l.name.size() + 2 * static_cast<size_t>(l.depth));
    for (const Line& l : types) width = std::max(width, l.name.size() + 2);
    char buffer[256];
    std::string out;
    auto row = [&](const std::string& name, int depth, const char* mean, const char* p99, const char* max, const char* calls) {
        std::string label(2 * static_cast<size_t>(depth), ' ');
        label += name;
        std::snprintf(buffer, sizeof buffer, "%-*s %10s %10s %10s %s\n", static_cast<int>(width), label.c_str(), mean, p99, max, calls);
        out += buffer;
    };
    auto number = [](double ms, char (&text)[24]) {
        std::snprintf(text, sizeof text, "%.3f", ms);
        return text;
    };
    // One buffer per column, because number returns a pointer into its buffer and row reads them
    // all together.
    char a[24], b[24], c[24], d[24];
    std::snprintf(buffer, sizeof buffer, "frame profile: %lld frames, times per frame in milliseconds\n", static_cast<long long>(_frames));
    out += buffer;
    row("stage", 0, "mean", "p99", "max", "");
    for (const Line& l : stages) row(l.name, l.depth, number(l.meanMs, a), number(l.p99Ms, b), number(l.maxMs, c), "");
    out += "\n";
    out += "components by type (FixedUpdate, Update and LateUpdate together), the slowest first\n";
    row("type", 0, "mean", "p99", "max", "  calls/frame");
    for (const Line& l : types) {
        std::snprintf(d, sizeof d, "%13.1f", l.callsPerFrame);
        row(l.name, 1, number(l.meanMs, a), number(l.p99Ms, b), number(l.maxMs, c), d);
    }
    return out;
}

}  // namespace sb
