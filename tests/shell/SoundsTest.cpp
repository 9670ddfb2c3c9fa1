// The game's sounds by kind, the shipped scene's clips, and the radio.
#include "platform/Log.h"
#include "platform/Presentation.h"
#include "platform/Time.h"
#include "shell/AudioManager.h"
#include "shell/RadioManager.h"
#include "tests/shell/ShellFixture.h"

using namespace sb;
using namespace sbtest;

namespace {

// Separates the two ways a sound can be heard: as a one-shot voice on the manager's
// danceAudioSource, or as a scene object named "One shot audio". The tests look at both places, so
// a sound that takes the wrong way is missing from one and turns up in the other.
class SoundsTest : public ShellTest {
protected:
    // A manager with a distinct clip in every field, and a main camera away from it.
    AudioManager* Manager(bool withClips) {
        GameObject* cameraObject = GameObject::Create("Main Camera");
        cameraObject->tag = "MainCamera";
        // Away from the origin, so an object left at a default position cannot pass the position
        // check in the first test.
        cameraObject->transform().SetPosition({3, 2, 1});
        cameraObject->AddComponent<Camera>();
        GameObject* g = Inactive("SceneServices");
        auto* m = g->AddComponent<AudioManager>();
        // Without clips the fields stay null and the lists empty, which is the silent case the
        // second test needs.
        if (withClips) {
            // Each call of Clip makes a new object, so comparing pointers is enough to tell which
            // field was played. At 0.2 s a clip lasts 12 frames of 1/60 s.
            for (Ref<AudioClip>* field : {&m->deathSfx, &m->deathSfxWoman, &m->policeSfx, &m->danceMusic, &m->questCompletedSfx,
                                          &m->flyingRocket, &m->rocketExplode, &m->ringSound, &m->boxDamage})
                *field = Clip(0.2f);
            // Four variants make 0 to 3 the valid reaction indexes; the two entrances below allow
            // 0 and 1. The out-of-range test depends on these sizes.
            for (auto* list : {&m->enemyReaction, &m->enemyReactionWomen})
                for (int i = 0; i < 4; ++i) list->emplace_back(Clip(0.2f));
            for (int i = 0; i < 2; ++i) m->bigDeanEntrance.emplace_back(Clip(0.2f));
        }
        // Activated after the fields are filled, so the manager wakes with its clips in place.
        g->SetActive(true);
        Frames(1);  // the reactions' source is made at the first frame
        return m;
    }
    // The clip and place of the one-shot object a call made, if it made one.
    static AudioSource* OneShotObject() {
        // Looked up by name at each call, so null also shows that an earlier one-shot has finished
        // and its object is gone.
        GameObject* g = GameObject::Find("One shot audio");
        return g ? g->GetComponent<AudioSource>() : nullptr;
    }
    // Gives the clip of the first active voice, or null when none is active. With two reactions
    // sounding at once it would report just one of them, so callers let the earlier one end first.
    static const AudioClip* ReactionPlaying(AudioManager& m) {
        for (auto& v : m.danceAudioSource->oneShots())
            if (v.isActive) return v.clip.Get();
        return nullptr;
    }
};

}  // namespace

TEST_F(SoundsTest, EachKindPlaysItsClipOnceReactionsOnTheMixersSourceTheRestAtTheCamera) {
    AudioManager* m = Manager(true);
    struct Row {
        AudioType type;
        int index;
        bool isWoman;
        // Refers to the manager's own field or list element, so the manager must live and its
        // lists keep their size while the rows are in use.
        const Ref<AudioClip>& clip;
    };
    // Index -1 goes with the kinds that have a single clip. The variant rows use 2, 3 and 1 rather
    // than 0, so a call that ignored the index would play a different clip and fail.
    const Row rows[] = {
        {AudioType::Death, -1, false, m->deathSfx},
        {AudioType::Death, -1, true, m->deathSfxWoman},
        {AudioType::Police, -1, false, m->policeSfx},
        {AudioType::Dance, -1, false, m->danceMusic},
        {AudioType::EnemyReaction, 2, false, m->enemyReaction[2]},
        {AudioType::EnemyReaction, 3, true, m->enemyReactionWomen[3]},
        {AudioType::Quest, -1, false, m->questCompletedSfx},
        {AudioType::BigDeanEntrance, 1, false, m->bigDeanEntrance[1]},
        {AudioType::FlyingRocket, -1, false, m->flyingRocket},
        {AudioType::RocketExplode, -1, false, m->rocketExplode},
        {AudioType::RingSound, -1, false, m->ringSound},
        {AudioType::BoxDamage, -1, false, m->boxDamage},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(std::string(EnumNames<AudioType>::names[static_cast<size_t>(r.type)]) + (r.isWoman ? " (woman)" : ""));
        m->PlayAudio(r.type, r.index, r.isWoman);
        if (r.type == AudioType::EnemyReaction) {
            // A reaction must sound on the shared source and leave no object behind; the other
            // kinds must do the opposite and place their object where the camera stands.
            EXPECT_EQ(ReactionPlaying(*m), r.clip.Get());
            EXPECT_EQ(OneShotObject(), nullptr);
        } else {
            AudioSource* s = OneShotObject();
            ASSERT_NE(s, nullptr);
            EXPECT_EQ(s->clip, r.clip);
            EXPECT_EQ(s->transform().position(), (Vector3{3, 2, 1}));
        }
        // 30 frames are 0.5 s, well past a clip of 0.2 s. The check that follows stops the test,
        // because a leftover object would be found by the next row and taken for its own.
        Frames(30);  // every clip is done and its object gone
        ASSERT_EQ(OneShotObject(), nullptr);
    }
}

TEST_F(SoundsTest, AKindWithoutAClipOrAVariantOutOfRangePlaysNothingAndSaysNothing) {
    // The sink counts lines of every level and is added before either manager exists, so a warning
    // given while they wake counts too.
    int lines = 0;
    int sink = Log::AddSink([&](LogLevel, std::string_view) { ++lines; });
    AudioManager* empty = Manager(false);
    // Index 0 is the first variant, so with empty lists even the lowest index has to be refused
    // quietly.
    for (int t = 0; t < static_cast<int>(EnumNames<AudioType>::names.size()); ++t)
        for (bool woman : {false, true}) empty->PlayAudio(static_cast<AudioType>(t), 0, woman);
    // Both managers live on together from here; the new name keeps the two objects apart.
    GameObject::Find("SceneServices")->name = "Empty";
    AudioManager* full = Manager(true);
    // The nearest wrong index on each side: -1 is below the first, 4 is just past four reactions
    // and 2 just past two entrances.
    full->PlayAudio(AudioType::EnemyReaction, -1, false);
    full->PlayAudio(AudioType::EnemyReaction, 4, true);
    full->PlayAudio(AudioType::BigDeanEntrance, 2, false);
    Frames(1);
    // The sink holds a reference to the local counter, so it has to go before the test returns.
    Log::RemoveSink(sink);
    EXPECT_EQ(OneShotObject(), nullptr);
    EXPECT_FALSE(empty->danceAudioSource->isPlaying());
    EXPECT_FALSE(full->danceAudioSource->isPlaying());
    EXPECT_EQ(lines, 0);
}

TEST_F(SoundsTest, TheGameSceneHasAHeardClipForEverySoundItPlays) {
    ASSERT_TRUE(engine->LoadSceneNow("GameScene").empty());
    AudioManager* m = AudioManager::I;
    ASSERT_NE(m, nullptr);
    // A clip that exists but holds no samples would play as silence, so it counts as missing.
    auto heard = [](const AudioClip* c) { return c && c->sampleCount() > 0; };
    for (int t = 0; t < static_cast<int>(EnumNames<AudioType>::names.size()); ++t) {
        const auto type = static_cast<AudioType>(t);
        const bool hasVariants = type == AudioType::EnemyReaction || type == AudioType::BigDeanEntrance;
        // Reactions are checked against a fixed four, so a scene with fewer fails. The entrances
        // use the list's own size, and an empty list would then pass unchecked; that is why its
        // emptiness is tested after the loop.
        const int variants = type == AudioType::BigDeanEntrance ? static_cast<int>(m->bigDeanEntrance.size()) : 4;
        // For a kind without variants the inner loop runs once, with -1; with four variants it
        // runs from 0 to 3.
        for (bool woman : {false, true})
            for (int i = hasVariants ? 0 : -1; i < (hasVariants ? variants : 0); ++i)
                EXPECT_TRUE(heard(m->ClipFor(type, i, woman))) << EnumNames<AudioType>::names[static_cast<size_t>(t)] << " " << i << " " << woman;
    }
    EXPECT_FALSE(m->bigDeanEntrance.empty());
    ASSERT_NE(PlayerHooks::audioManager.Get(), nullptr);
    AudioSource* dance = PlayerHooks::audioManager->characterDance();
    ASSERT_NE(dance, nullptr) << "the player's dance finds its music";
    EXPECT_TRUE(heard(dance->clip.Get()));
    EXPECT_TRUE(dance->loop);
    ASSERT_NE(RadioManager::I, nullptr);
    EXPECT_GE(RadioManager::I->audioClips.size(), 2u);
    for (const auto& song : RadioManager::I->audioClips) EXPECT_TRUE(heard(song.Get()));
}

namespace {

// A radio with two short songs and its two button faces, activated once its fields are set and
// still off when a test begins.
class RadioTest : public ShellTest {
protected:
    // The base set-up comes first because it makes the engine that the objects below need.
    void SetUp() override {
        ShellTest::SetUp();
        GameObject* g = Inactive("Radio");
        source = g->AddComponent<AudioSource>();
        // Keeps activation from starting the source, so music heard in a test comes from the
        // radio's own calls.
        source->playOnAwake = false;
        onFace = GameObject::Create("OnFace", &g->transform());
        offFace = GameObject::Create("OffFace", &g->transform());
        // Matches a radio that is off: the off face shows and the on face is hidden.
        onFace->SetActive(false);
        radio = g->AddComponent<RadioManager>();
        radio->audioSource = source;
        radio->radioOnButton = onFace;
        radio->radioOffButton = offFace;
        for (float seconds : {0.5f, 0.7f}) radio->audioClips.emplace_back(Clip(seconds));
        g->SetActive(true);
        Frames(1);
    }
    AudioSource* source = nullptr;
    RadioManager* radio = nullptr;
    GameObject* onFace = nullptr;
    GameObject* offFace = nullptr;
};

}  // namespace

TEST_F(RadioTest, SongsFollowEachOtherWithoutAGapUntilTheRadioGoesOff) {
    radio->RadioOn();
    EXPECT_TRUE(radio->radioIsOn);
    EXPECT_TRUE(onFace->activeSelf());
    EXPECT_FALSE(offFace->activeSelf());
    int starts = 0;
    for (int i = 0; i < 180; ++i) {  // 3 s of songs of 0.5 and 0.7 s
        // Clip and position are read before the frame, since the frame may put the next song in
        // their place. A position lower than the one before then marks a new start.
        const AudioClip* song = source->clip.Get();
        const float before = source->time();
        Frames(1);
        ASSERT_TRUE(source->isPlaying()) << "no silence between songs, frame " << i;
        if (source->time() < before) {
            ++starts;
            EXPECT_GT(before, song->length() - RadioManager::kSongEndMargin - 2 * kDt) << "each song plays to its end";
        }
    }
    // Holds for any order of songs: even if each one were 0.7 s long, new starts would fall at
    // 0.7, 1.4, 2.1 and 2.8 s.
    EXPECT_GE(starts, 4);

    radio->RadioOff();
    // One second is longer than either song, so a song chained by mistake would show here.
    Frames(60);
    EXPECT_FALSE(radio->radioIsOn);
    EXPECT_FALSE(source->isPlaying()) << "and it stays off";
}

TEST_F(RadioTest, ThePlayersOffSwitchBlocksTheRadioUntilCleared) {
    radio->RadioOn();
    radio->RadioOnOffButton(true);
    EXPECT_TRUE(radio->radioIsOff);
    EXPECT_TRUE(offFace->activeSelf());
    EXPECT_FALSE(onFace->activeSelf());
    Frames(1);
    EXPECT_TRUE(source->isPlaying()) << "the switch alone neither starts nor stops the music";
    // The switch leaves the current song playing, so it takes RadioOff to stop it before RadioOn
    // can be seen to be refused.
    radio->RadioOff();
    radio->RadioOn();
    Frames(1);
    EXPECT_FALSE(source->isPlaying()) << "switched off by the player";
    // Clearing the switch only lifts the block; the music starts with the RadioOn that follows.
    radio->RadioOnOffButton(false);
    radio->RadioOn();
    Frames(1);
    EXPECT_TRUE(source->isPlaying());
    EXPECT_TRUE(onFace->activeSelf());
}

TEST_F(RadioTest, ASongThatEndsInsideALongFrameStillChainsTheNext) {
    radio->RadioOn();
    int playing = 0;
    for (int i = 0; i < 12; ++i) {  // 4 s of frames longer than the margin before a song's end
        Frames(1, Time::MaximumDeltaTime());
        // Some frames may end in silence, as a song can run out within a frame and its follower
        // start in a later one, so half of the 12 is enough. A single song of at most 0.7 s would
        // fill about two frames of a third of a second.
        playing += source->isPlaying() ? 1 : 0;
    }
    EXPECT_GE(playing, 6) << "a song that ended between two frames is followed by the next";
}
