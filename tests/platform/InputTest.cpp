// Input: what a frame shows for the events queued before it (keys, axes, touches, the pointer).
#include "platform/Input.h"

#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "EngineFixture.h"
#include "platform/Log.h"
#include "platform/Physics.h"
#include "platform/Presentation.h"

using namespace sb;

namespace {

using Feed = std::function<void(InputSystem&)>;

// ---- Keys ----

struct KeyFrame {
    // Queued before that frame's BeginFrame, so the three flags beside it already reflect these
    // events.
    Feed feed;
    bool held, down, up;  // GetKey, GetKeyDown, GetKeyUp of W in that frame
};
// The frames run in order against one InputSystem, so a row's expected flags depend on every row
// before it: a key pressed in the first and never released still reads as held in the third.
struct KeyCase {
    const char* name;
    std::vector<KeyFrame> frames;
};

// The capture is by value because the returned function runs long after this call has returned.
// Device matters because holds are tracked per device: a W pressed by the keyboard stays down when
// the gamepad releases its own W.
Feed W(bool isDown, InputDevice device = InputDevice::Keyboard) {
    return [=](InputSystem& in) { in.QueueKey(KeyCode::W, isDown, device); };
}
// Queues a's events before b's, and the order matters. Press then release and release then press
// can both set all three flags in their own frame, but the next frame tells them apart: not held
// after the first, held after the second.
Feed Both(Feed a, Feed b) {
    return [=](InputSystem& in) { a(in); b(in); };
}
// A frame without new events shows what carries over: held keys do, transitions do not.
const Feed kNothing = [](InputSystem&) {};

// Each row queues events, begins a frame and reads all three flags. In the tap case the last event
// is a release, yet held is still true for that frame, so code that polls only GetKey does not
// miss the tap. The following empty frame reads false three times.
TEST(InputKeys, TransitionsShowInTheFrameAfterTheyHappenAndOnlyThere) {
    const std::vector<KeyCase> cases = {
        {"down and up between two frames: both show, once, and the tap reads as held for that frame",
         {{Both(W(true), W(false)), true, true, true}, {kNothing, false, false, false}}},
        {"held across frames",
         {{W(true), true, true, false}, {kNothing, true, false, false}, {kNothing, true, false, false},
          {W(false), false, false, true}, {kNothing, false, false, false}}},
        {"released and pressed again within a frame: held, with both transitions",
         {{W(true), true, true, false}, {Both(W(false), W(true)), true, true, true}, {kNothing, true, false, false}}},
        {"a repeated down (key repeat) is not a second press",
         {{W(true), true, true, false}, {W(true), true, false, false}}},
        {"an up for a key that is not held is nothing",
         {{W(false), false, false, false}}},
        {"two devices hold one key: it goes up when the last lets go",
         {{W(true), true, true, false},
          {W(true, InputDevice::Gamepad), true, false, false},
          {W(false), true, false, false},
          {W(false, InputDevice::Gamepad), false, false, true}}},
        {"a device's up does not release what another device holds",
         {{W(true, InputDevice::Script), true, true, false}, {W(false, InputDevice::Keyboard), true, false, false}}},
        {"focus lost releases every key the keyboard holds",
         {{W(true), true, true, false},
          {[](InputSystem& in) { in.QueueReleaseAll(InputDevice::Keyboard); }, false, false, true}}},
    };
    for (const KeyCase& c : cases) {
        // A new system for each case, so a key left held at the end of one (the repeat case ends
        // with W down) cannot show in the next. The static Input calls below take no system
        // argument and must answer for this one.
        InputSystem input;
        for (size_t f = 0; f < c.frames.size(); ++f) {
            c.frames[f].feed(input);
            // Events become visible here, so the feed has to come first and the reads after.
            // Anything queued later would belong to the next frame.
            input.BeginFrame();
            SCOPED_TRACE(std::string(c.name) + ", frame " + std::to_string(f + 1));
            EXPECT_EQ(Input::GetKey(KeyCode::W), c.frames[f].held);
            EXPECT_EQ(Input::GetKeyDown(KeyCode::W), c.frames[f].down);
            EXPECT_EQ(Input::GetKeyUp(KeyCode::W), c.frames[f].up);
            // S is never queued, so this catches an event for W that spills over to another key.
            EXPECT_FALSE(Input::GetKey(KeyCode::S));
        }
    }
}

// Mouse buttons share the key table: button 1 is readable both through the button calls and as
// KeyCode::Mouse1, and it counts for anyKeyDown with no keyboard event at all. An index without a
// button is dropped when queued and reads false when asked for.
TEST(InputKeys, MouseButtonsAreKeysAndNamesRoundTrip) {
    InputSystem input;
    input.QueueMouseButton(1, true);
    input.QueueMouseButton(7, true);  // no such button: ignored
    input.BeginFrame();
    EXPECT_TRUE(Input::GetMouseButtonDown(1));
    EXPECT_TRUE(Input::GetKey(KeyCode::Mouse1));
    EXPECT_FALSE(Input::GetMouseButton(0));
    EXPECT_FALSE(Input::GetMouseButton(7));
    EXPECT_TRUE(Input::anyKeyDown());

    // Walks every code by number, so a KeyCode added below kKeyCodeCount without a unique name of
    // its own fails here.
    for (int k = 0; k < kKeyCodeCount; ++k) {
        // Starts as false so that the lookup has to set it. In the unknown-name check further down
        // it starts as true, so there the lookup has to clear it.
        bool known = false;
        EXPECT_EQ(KeyCodeFromName(KeyCodeName(static_cast<KeyCode>(k)), &known), static_cast<KeyCode>(k));
        EXPECT_TRUE(known);
    }
    bool known = true;
    EXPECT_EQ(KeyCodeFromName("Spacebar", &known), KeyCode::None);
    EXPECT_FALSE(known);
}

// ---- Axes ----

struct AxisCase {
    const char* name;
    Feed feed;
    // Raw values expected after a single BeginFrame.
    float horizontal, vertical, mouseX, mouseY;
};

// The keys are copied into a vector because an initializer_list does not own its elements: the
// array behind it is gone by the time the returned function runs.
Feed Keys(std::initializer_list<KeyCode> keys) {
    std::vector<KeyCode> list(keys);
    return [list](InputSystem& in) {
        for (KeyCode k : list) in.QueueKey(k, true);
    };
}

// Horizontal and Vertical come from key pairs and device levels, and the mouse axes from motion,
// deltas and levels. Each case uses one frame, so nothing here depends on how long a value lasts.
TEST(InputAxes, KeysSticksScriptsAndTheMouseMakeTheRawAxes) {
    const std::vector<AxisCase> cases = {
        {"nothing", kNothing, 0, 0, 0, 0},
        {"D and W", Keys({KeyCode::D, KeyCode::W}), 1, 1, 0, 0},
        {"arrows", Keys({KeyCode::LeftArrow, KeyCode::DownArrow}), -1, -1, 0, 0},
        {"both keys of a pair cancel", Keys({KeyCode::A, KeyCode::D, KeyCode::W, KeyCode::UpArrow}), 0, 1, 0, 0},
        {"a stick's level",
         [](InputSystem& in) {
             in.QueueAxisLevel(InputAxis::Horizontal, 0.5f, InputDevice::Gamepad);
             in.QueueAxisLevel(InputAxis::Vertical, -0.25f, InputDevice::Gamepad);
         },
         0.5f, -0.25f, 0, 0},
        {"the larger of a key and a stick wins",
         [](InputSystem& in) {
             in.QueueKey(KeyCode::D, true);
             // Key and stick disagree: D gives 1 and the stick -0.3. The result is 1 and not the
             // sum 0.7, so sources of this axis compete and do not add up.
             in.QueueAxisLevel(InputAxis::Horizontal, -0.3f, InputDevice::Gamepad);
         },
         1, 0, 0, 0},
        {"a scripted level is kept within [-1, 1]",
         [](InputSystem& in) { in.QueueAxisLevel(InputAxis::Vertical, -4, InputDevice::Script); }, 0, -1, 0, 0},
        {"mouse motion is 0.1 per pixel, summed over the frame",
         [](InputSystem& in) {
             // The second argument is the motion that counts, the first the pointer's position.
             // The two motions sum to 15 and -4 pixels, which at 0.1 per pixel gives 1.5 and -0.4.
             in.QueueMouseMove({10, 0}, {10, 0});
             in.QueueMouseMove({15, -4}, {5, -4});
         },
         0, 0, 1.5f, -0.4f},
        {"look deltas and levels add to the motion",
         [](InputSystem& in) {
             // Mouse X is 10 pixels times 0.1 plus the delta of 2, so 3. Mouse Y has no motion and
             // takes the level of 3 as it is: the limit of [-1, 1] seen for Vertical does not
             // apply to the mouse axes.
             in.QueueMouseMove({10, 0}, {10, 0});
             in.QueueAxisDelta(InputAxis::MouseX, 2);
             in.QueueAxisLevel(InputAxis::MouseY, 3, InputDevice::Script);
         },
         0, 0, 3, 3},
    };
    for (const AxisCase& c : cases) {
        SCOPED_TRACE(c.name);
        InputSystem input;
        c.feed(input);
        input.BeginFrame();
        EXPECT_FLOAT_EQ(Input::GetAxisRaw("Horizontal"), c.horizontal);
        EXPECT_FLOAT_EQ(Input::GetAxisRaw("Vertical"), c.vertical);
        EXPECT_FLOAT_EQ(Input::GetAxisRaw("Mouse X"), c.mouseX);
        EXPECT_FLOAT_EQ(Input::GetAxisRaw("Mouse Y"), c.mouseY);
        // Compared exactly, since the mouse axis must read the same through both calls.
        EXPECT_EQ(Input::GetAxis("Mouse X"), Input::GetAxisRaw("Mouse X"));
    }
}

// Motion is consumed by the frame that shows it, while a position or a level is a state that
// holds. The second BeginFrame has nothing queued, so Mouse X drops from 0.3 to 0 but the pointer
// stays at (3, 3) and Horizontal at 0.75.
TEST(InputAxes, MotionLastsOneFrameWhileLevelsStayUntilChanged) {
    InputSystem input;
    input.QueueMouseMove({3, 3}, {3, 3});
    input.QueueAxisLevel(InputAxis::Horizontal, 0.75f, InputDevice::Script);
    input.BeginFrame();
    EXPECT_FLOAT_EQ(Input::GetAxisRaw("Mouse X"), 0.3f);
    input.BeginFrame();
    EXPECT_EQ(Input::GetAxisRaw("Mouse X"), 0);
    EXPECT_EQ(Input::mousePosition(), Vector2(3, 3));
    EXPECT_FLOAT_EQ(Input::GetAxisRaw("Horizontal"), 0.75f);
    // Releasing a device drops its axis levels as well as its keys. It has to name Script here,
    // the device that set the level.
    input.QueueReleaseAll(InputDevice::Script);
    input.BeginFrame();
    EXPECT_EQ(Input::GetAxisRaw("Horizontal"), 0);
}

// Axis names are case-sensitive: "horizontal" is not "Horizontal". Two reads with one warning show
// that a per-frame read of a wrong name does not flood the log.
TEST(InputAxes, AnUnknownAxisReadsZeroAndWarnsOnce) {
    std::vector<std::string> warnings;
    Log::SetQuiet(true);
    // Sinks still get messages while the log is quiet, which this test relies on. The text arrives
    // as a view, so it is copied into a string to be kept past the call.
    int sink = Log::AddSink([&](LogLevel level, std::string_view m) {
        if (level == LogLevel::Warning) warnings.emplace_back(m);
    });
    InputSystem input;
    input.BeginFrame();
    EXPECT_EQ(Input::GetAxisRaw("horizontal"), 0);
    EXPECT_EQ(Input::GetAxisRaw("horizontal"), 0);
    // The sink holds a reference to the local vector, so it must go before the function ends. That
    // includes the early return an ASSERT makes on failure, which is why the cleanup stands before
    // the checks.
    Log::RemoveSink(sink);
    Log::SetQuiet(false);
    // ASSERT and not EXPECT, because the next line reads warnings[0].
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find("\"horizontal\""), std::string::npos);
}

// ---- Touches ----

std::string Describe(std::span<const Touch> touches) {
    // Each touch becomes "id:Phase@x,y+dx,dy" and a trailing space, so expected strings end in a
    // space and no touches give an empty string. A move left by ten pixels reads "+-10,0", the
    // plus being only a separator.
    std::ostringstream out;
    // Indexed by the numeric value of the phase, so the names must stay in the order of the
    // TouchPhase enumerators.
    static const char* kPhase[] = {"Began", "Moved", "Stationary", "Ended", "Canceled"};
    for (const Touch& t : touches)
        out << t.fingerId << ":" << kPhase[static_cast<int>(t.phase)] << "@" << t.position.x << "," << t.position.y << "+"
            << t.deltaPosition.x << "," << t.deltaPosition.y << " ";
    return out.str();
}

Feed T(TouchPhase phase, int finger, Vector2 at) {
    return [=](InputSystem& in) { in.QueueTouch(phase, finger, at); };
}
// Runs the feeds in list order, all within one frame. The list is copied for the same reason as in
// Keys.
Feed Seq(std::initializer_list<Feed> feeds) {
    std::vector<Feed> list(feeds);
    return [list](InputSystem& in) {
        for (auto& f : list) f(in);
    };
}

struct TouchCase {
    const char* name;
    std::vector<std::pair<Feed, std::string>> frames;  // what is queued, then the touch list that frame
    // Most cases leave this out and get true; the last case in the table turns it off.
    bool multiTouch = true;
};

TEST(InputTouches, PhasesFingerIdsAndDeltasFrameByFrame) {
    using P = TouchPhase;
    // Began and Ended of one finger never share a frame, so a quick tap is spread over two. Moves
    // do merge: from (0,0) to (5,0) and (8,2) in one frame gives a single Moved at (8,2) with
    // delta (8,2), measured from the previous frame's position.
    const std::vector<TouchCase> cases = {
        {"a tap between two frames is Began, then Ended: never lost",
         {{Seq({T(P::Began, 3, {10, 20}), T(P::Ended, 3, {10, 20})}), "3:Began@10,20+0,0 "},
          {kNothing, "3:Ended@10,20+0,0 "},
          {kNothing, ""}}},
        {"moves within a frame merge; a resting finger is Stationary with no delta",
         {{T(P::Began, 0, {0, 0}), "0:Began@0,0+0,0 "},
          {Seq({T(P::Moved, 0, {5, 0}), T(P::Moved, 0, {8, 2})}), "0:Moved@8,2+8,2 "},
          {kNothing, "0:Stationary@8,2+0,0 "},
          {T(P::Ended, 0, {8, 2}), "0:Ended@8,2+0,0 "},
          {kNothing, ""}}},
        {"a move then the lift in one frame: Ended, carrying the delta",
         {{T(P::Began, 0, {0, 0}), "0:Began@0,0+0,0 "},
          {Seq({T(P::Moved, 0, {4, 0}), T(P::Ended, 0, {6, 0})}), "0:Ended@6,0+6,0 "}}},
        {"fingers are listed in the order they went down, each with its own id",
         {{Seq({T(P::Began, 1, {700, 5}), T(P::Began, 0, {100, 5})}), "1:Began@700,5+0,0 0:Began@100,5+0,0 "},
          {Seq({T(P::Ended, 1, {700, 5}), T(P::Moved, 0, {90, 5})}), "1:Ended@700,5+0,0 0:Moved@90,5+-10,0 "},
          {kNothing, "0:Stationary@90,5+0,0 "}}},
        {"down, up and down again with one id between two frames: three frames, in order",
         {{Seq({T(P::Began, 0, {1, 1}), T(P::Ended, 0, {1, 1}), T(P::Began, 0, {20, 20})}), "0:Began@1,1+0,0 "},
          {kNothing, "0:Ended@1,1+0,0 "},
          {kNothing, "0:Began@20,20+0,0 "}}},
        {"a lift held back by a finger's Began does not hold back another finger",
         {{Seq({T(P::Began, 0, {1, 1}), T(P::Ended, 0, {1, 1}), T(P::Began, 1, {2, 2})}), "0:Began@1,1+0,0 1:Began@2,2+0,0 "},
          {kNothing, "0:Ended@1,1+0,0 1:Stationary@2,2+0,0 "}}},
        {"the system takes the finger away: Canceled",
         {{T(P::Began, 2, {5, 5}), "2:Began@5,5+0,0 "}, {T(P::Canceled, 2, {5, 5}), "2:Canceled@5,5+0,0 "}, {kNothing, ""}}},
        {"moves and lifts of a finger that is not down are dropped",
         {{Seq({T(P::Moved, 4, {5, 5}), T(P::Ended, 5, {5, 5})}), ""}}},
        {"a second Began for a finger that is down is a move",
         {{T(P::Began, 0, {0, 0}), "0:Began@0,0+0,0 "}, {T(P::Began, 0, {3, 4}), "0:Moved@3,4+3,4 "}}},
        {"every finger canceled at once (focus lost)",
         {{Seq({T(P::Began, 0, {1, 1}), T(P::Began, 1, {2, 2})}), "0:Began@1,1+0,0 1:Began@2,2+0,0 "},
          {[](InputSystem& in) { in.QueueReleaseAll(InputDevice::Touch); }, "0:Canceled@1,1+0,0 1:Canceled@2,2+0,0 "},
          {T(P::Moved, 0, {9, 9}), ""}}},
        {"multi-touch off: only the first finger; the others are ignored until they lift",
         {{Seq({T(P::Began, 0, {1, 1}), T(P::Began, 1, {2, 2})}), "0:Began@1,1+0,0 "},
          {Seq({T(P::Moved, 1, {3, 3}), T(P::Ended, 0, {1, 1})}), "0:Ended@1,1+0,0 "},
          {T(P::Moved, 1, {4, 4}), ""},
          {Seq({T(P::Ended, 1, {4, 4}), T(P::Began, 2, {5, 5})}), "2:Began@5,5+0,0 "}},
         false},
    };
    for (const TouchCase& c : cases) {
        InputSystem input;
        // A static switch and not part of the InputSystem, so each case sets it for itself before
        // its first event.
        Input::multiTouchEnabled = c.multiTouch;
        for (size_t f = 0; f < c.frames.size(); ++f) {
            c.frames[f].first(input);
            input.BeginFrame();
            // One string comparison covers the order of the fingers as well as ids, phases,
            // positions and deltas.
            EXPECT_EQ(Describe(Input::touches()), c.frames[f].second) << c.name << ", frame " << f + 1;
            EXPECT_EQ(Input::touchCount(), static_cast<int>(Input::touches().size()));
        }
    }
}

// A tap takes two frames to show but a new one arrives every frame, so events come in twice as
// fast as they can be shown. The queue has to shed some of them and still show plenty.
TEST(InputTouches, AFingerTappingEveryFrameFallsBehindByAFewFramesAtMost) {
    InputSystem input;
    int began = 0;
    for (int f = 0; f < 100; ++f) {
        input.QueueTouch(TouchPhase::Began, 0, {1, 1});
        input.QueueTouch(TouchPhase::Ended, 0, {1, 1});
        input.BeginFrame();
        // Adds 1 for a frame that shows a Began. The count is tested first, so GetTouch(0) is not
        // called when there are no touches.
        began += Input::touchCount() == 1 && Input::GetTouch(0).phase == TouchPhase::Began;
    }
    // With Began and Ended on separate frames, about 50 of the 100 frames can show a Began at
    // best.
    EXPECT_GT(began, 40) << "most taps still show";
    int settle = 0;
    // Counts the empty frames needed until no touch is left. Without shedding, 200 queued events
    // shown one per frame would leave about 100. The bound on settle makes a touch that never ends
    // fail the check below and not hang the test.
    for (; Input::touchCount() > 0 && settle < 100; ++settle) input.BeginFrame();
    EXPECT_LE(settle, 6) << "the backlog stays short";
}

// Both sources write one pointer position and the later event wins, so code that reads
// mousePosition works with touches too.
TEST(InputTouches, ThePointerFollowsTheMouseAndTheLatestTouch) {
    InputSystem input;
    input.QueueMouseMove({50, 60}, {50, 60});
    input.BeginFrame();
    EXPECT_EQ(Input::mousePosition(), Vector2(50, 60));
    input.QueueTouch(TouchPhase::Began, 0, {300, 200});
    input.BeginFrame();
    EXPECT_EQ(Input::mousePosition(), Vector2(300, 200));
    EXPECT_EQ(Input::GetTouch(0).fingerId, 0);
}

// ---- In the engine's frame ----

// Records, per frame, what the input showed in Update and in each fixed step.
class InputProbe : public Component {
public:
    // Set right after AddComponent and used without a null check, so it must be in place before
    // the first frame runs.
    std::vector<std::string>* log = nullptr;
    void FixedUpdate() override { Add("fixed"); }
    void Update() override { Add("update"); }
    void Add(const char* where) {
        // Only transitions are logged, so a frame in which Space is merely held leaves no entry.
        // The prefix is the engine's own frame number, which ties each entry to the frame that fed
        // it.
        if (Input::GetKeyDown(KeyCode::Space)) log->push_back(std::to_string(Time::FrameCount()) + ":" + where + ":down");
        if (Input::GetKeyUp(KeyCode::Space)) log->push_back(std::to_string(Time::FrameCount()) + ":" + where + ":up");
    }
};

class InputInEngine : public sbtest::EngineTest {};

TEST_F(InputInEngine, SourcesFeedTheFrameTheyRunInAndEveryCallbackOfThatFrameSeesIt) {
    InstallPlatformModules(*engine, {.headless = true});
    InputSystem* input = InputSystem::Current();
    ASSERT_NE(input, nullptr);
    int frame = 0;
    // The source runs once per frame and before that frame's callbacks: a key queued on its second
    // call must show under frame 2, not 3. It keeps a reference to the local counter, so the
    // engine must not tick after this test body ends.
    input->AddSource([&](InputSystem& in) {
        ++frame;
        if (frame == 2) in.QueueKey(KeyCode::Space, true, InputDevice::Script);
        if (frame == 3) in.QueueKey(KeyCode::Space, false, InputDevice::Script);
    });
    GameObject::Create("Probe")->AddComponent<InputProbe>()->log = &log;
    // Two fixed steps per frame: a fixed-step reader sees a press in both steps of its frame.
    Frames(4, 0.04f);
    // Frames 1 and 4 log nothing. Frame 2 has 0.04 / 0.02 = 2 fixed steps and one Update, so the
    // press appears three times, and the release does the same in frame 3.
    EXPECT_EQ(log, (std::vector<std::string>{"2:fixed:down", "2:fixed:down", "2:update:down", "3:fixed:up", "3:fixed:up",
                                             "3:update:up"}));
}

class ClickCounter : public Component {
public:
    int clicks = 0;
    void OnMouseDown() override { ++clicks; }
};

TEST_F(InputInEngine, TheLeftButtonAndTheFirstFingerClickTheColliderUnderThemThroughTheMainCamera) {
    InstallPlatformModules(*engine, {.headless = true});
    // Adds a physics world only if installing the modules did not already provide one, because the
    // click test needs colliders to hit.
    if (!PhysicsWorld::Current()) engine->AddModule(std::make_unique<PhysicsWorld>());
    GameObject* eye = GameObject::Create("Eye");
    // The tag is what makes this the main camera through which the pointer is cast.
    eye->tag = "MainCamera";
    eye->AddComponent<Camera>();
    GameObject* box = GameObject::Create("Box");
    // Five units along +Z, straight ahead of a camera left at its default pose.
    box->transform().SetPosition({0, 0, 5});
    box->AddComponent<BoxCollider>();
    auto* counter = box->AddComponent<ClickCounter>();
    InputSystem& in = *InputSystem::Current();
    // The centre is the middle of a 1280 by 720 screen and hits the box; the corner looks past it.
    const Vector2 centre{640, 360}, corner{5, 5};
    // The steps build on each other, since buttons and fingers stay down until released. The left
    // button is let go before the first finger lands, so the second click can only come from the
    // touch.
    struct Step {
        const char* what;
        std::function<void()> act;
        int clicks;  // in total, after the frame
    } steps[] = {
        {"left button over the box", [&] { in.QueueMouseMove(centre, {}); in.QueueMouseButton(0, true); }, 1},
        {"held: no second click", [&] {}, 1},
        {"right button", [&] { in.QueueMouseButton(0, false); in.QueueMouseButton(1, true); }, 1},
        {"left button beside the box", [&] { in.QueueMouseMove(corner, {}); in.QueueMouseButton(0, true); }, 1},
        {"first finger on the box", [&] { in.QueueMouseButton(0, false); in.QueueTouch(TouchPhase::Began, 0, centre); }, 2},
        {"a second finger does not click", [&] { in.QueueTouch(TouchPhase::Began, 1, centre); }, 2},
    };
    for (const Step& step : steps) {
        step.act();
        engine->Tick(0.02f);
        // The totals are cumulative: 1 for the first press, unchanged through the hold, the right
        // button and the miss, then 2 for the finger.
        EXPECT_EQ(counter->clicks, step.clicks) << step.what;
    }
}

}  // namespace
