// The mix as OpenAL Soft renders it on its loopback device (no sound card needed), and the
// bookkeeping that holds with or without an output.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/audio_listener.h"
#include "engine/audio/audio_source.h"
#include "engine/audio/audio_system.h"
#include "engine/audio/register.h"
#include "engine/core/world.h"
#include "tests/support/loopback_mix.h"

namespace bz {
namespace {

// The fixed step of the world. Expected times below are counted in these: 15 steps are 0.25 s.
constexpr float kDt = 1.0f / 60.0f;
constexpr double kPi = 3.14159265358979323846;

// A mono sine whose amplitude is a share of full scale: 0.4 has an RMS near 0.28 and leaves room
// for other sounds. At a whole number of hertz, one second holds whole cycles, so the clip loops
// without a jump.
std::shared_ptr<AudioClip> Tone(double hz, double seconds, double amplitude = 0.4, int rate = 48000) {
    auto clip = std::make_shared<AudioClip>();
    clip->sampleRate = rate;
    const int n = static_cast<int>(seconds * rate);
    for (int i = 0; i < n; ++i)
        clip->samples.push_back(static_cast<int16_t>(std::lround(amplitude * 32767.0 * std::sin(2 * kPi * hz * i / rate))));
    return clip;
}

using Block = testing::MixBlock;

class AudioTest : public ::testing::Test {
protected:
    // Registers the component types before a test adds components. A loopback device that will not
    // open is remembered, not failed, so that tests which need it can skip.
    void SetUp() override {
        RegisterAudioTypes();
        world.MakeCurrent();
        audio = &AudioSystem::Of(world);
        loopback = audio->OpenOutput(AudioOutput::Loopback);
    }

    // Returns a looping source that is not playing yet, so a test can still set its bus or pitch
    // before Play. The world owns the object.
    AudioSource* MakeSource(std::shared_ptr<AudioClip> clip, bool spatial = false, Vec3 at = {}) {
        GameObject* go = world.CreateObject("Source");
        go->transform()->SetPosition(at);
        AudioSource* s = go->AddComponent<AudioSource>();
        s->clip = std::move(clip);
        s->loop = true;
        s->spatial = spatial;
        return s;
    }

    // Renders the mix without stepping the world; a test that needs both calls both.
    Block Render(double seconds = 0.1) { return testing::RenderMix(*audio, seconds); }

    World world;
    AudioSystem* audio = nullptr;
    bool loopback = false;
};

// A macro because GTEST_SKIP returns from the function it stands in: inside a helper it would
// leave the helper and let the test run on.
#define REQUIRE_LOOPBACK() \
    if (!loopback) GTEST_SKIP() << "OpenAL Soft's loopback device is not available"

TEST_F(AudioTest, APlayingSourceIsHeardAndAStoppedOneIsNot) {
    REQUIRE_LOOPBACK();
    EXPECT_EQ(Render().Peak(), 0.0) << "nothing plays yet";
    AudioSource* s = MakeSource(Tone(440, 1.0));
    s->Play();
    EXPECT_TRUE(s->isPlaying());
    Render(0.02);  // the resampler's first samples ramp in
    const Block heard = Render();
    EXPECT_GT(heard.Rms(0), 0.1);
    EXPECT_GT(heard.Rms(1), 0.1);
    // A block of 0.1 s holds 44 cycles, and one cycle more or less already means 10 Hz.
    EXPECT_NEAR(heard.Frequency(), 440.0, 15.0);
    s->Stop();
    EXPECT_FALSE(s->isPlaying());
    EXPECT_EQ(Render().Peak(), 0.0);
}

TEST_F(AudioTest, PitchScalesTheFrequencyHeard) {
    REQUIRE_LOOPBACK();
    AudioSource* s = MakeSource(Tone(400, 1.0));
    s->Play();
    Render(0.02);
    // Measured at pitch 1 in the same way as the others, so a bias in the measurement cancels out
    // in the ratio.
    const double base = Render().Frequency();
    for (float pitch : {0.5f, 1.5f, 2.0f}) {
        s->SetPitch(pitch);
        Render(0.02);
        EXPECT_NEAR(Render().Frequency() / base, pitch, 0.05) << "pitch " << pitch;
    }
}

TEST_F(AudioTest, VolumeZeroMuteAndMasterVolumeSilenceOrScaleEverything) {
    REQUIRE_LOOPBACK();
    AudioSource* s = MakeSource(Tone(440, 1.0));
    s->Play();
    Render(0.05);
    // The reference for the checks below, taken from the same source so that they test ratios and
    // not absolute levels.
    const double full = Render().Rms(0);
    ASSERT_GT(full, 0.1);

    s->SetVolume(0.0f);
    Render(0.05);  // gain changes are smoothed over a few milliseconds
    EXPECT_EQ(Render().Peak(), 0.0) << "source volume 0";
    // Back to full before the master volume is tried, or the 0.5 measured next would mix two
    // settings.
    s->SetVolume(1.0f);

    audio->SetMasterVolume(0.5f);
    Render(0.05);
    EXPECT_NEAR(Render().Rms(0) / full, 0.5, 0.03) << "master volume 0.5";

    audio->SetMuted(true);
    Render(0.05);
    EXPECT_EQ(Render().Peak(), 0.0) << "muted";
    EXPECT_TRUE(s->isPlaying()) << "muting does not stop sources";

    audio->SetMuted(false);
    audio->SetMasterVolume(1.0f);
    Render(0.05);
    EXPECT_NEAR(Render().Rms(0), full, full * 0.03) << "unmuted";
}

TEST_F(AudioTest, SpatialSourcesAreHeardFromTheListenersSide) {
    REQUIRE_LOOPBACK();
    GameObject* ears = world.CreateObject("Ears");
    ears->AddComponent<AudioListener>();
    // A source 3 units to the listener's right (+x, facing +z in a left-handed world).
    AudioSource* s = MakeSource(Tone(300, 1.0), true, {3.0f, 0.0f, 0.0f});
    s->Play();
    // Comes after the source is placed and before rendering, so that the mix is measured with the
    // new positions. The later moves keep the same order.
    world.Step(kDt);
    Render(0.05);
    Block right = Render();
    // Twice the RMS is about 6 dB, far more than a small imbalance between the channels would
    // give.
    EXPECT_GT(right.Rms(1), 2.0 * right.Rms(0)) << "louder in the right ear";

    // Turned around (facing -z), the same source is on the left.
    ears->transform()->SetEulerAngles({0.0f, 180.0f, 0.0f});
    world.Step(kDt);
    Render(0.05);
    Block left = Render();
    EXPECT_GT(left.Rms(0), 2.0 * left.Rms(1)) << "louder in the left ear";

    // Far away it is quieter than close by.
    s->transform()->SetPosition({40.0f, 0.0f, 0.0f});
    world.Step(kDt);
    Render(0.05);
    // The listener still faces -z, so the source stays on the left and the same ear is compared,
    // at 40 units against 3.
    EXPECT_LT(Render().Rms(0), 0.25 * left.Rms(0));
}

TEST_F(AudioTest, OneShotsPlayOnceAndFreeTheirVoice) {
    REQUIRE_LOOPBACK();
    ASSERT_TRUE(audio->PlayOneShot(Tone(500, 0.2), {}, 1.0f, 1.0f, false));
    Render(0.02);
    EXPECT_GT(Render(0.1).Rms(0), 0.1);
    // With the renders above this makes 0.32 s, past the end of the 0.2 s clip.
    Render(0.2);
    EXPECT_EQ(Render().Peak(), 0.0) << "the clip has ended";
    // 15 steps are 0.25 s of world time, again longer than the clip, before the voices are
    // counted.
    for (int i = 0; i < 15; ++i) world.Step(kDt);
    EXPECT_EQ(audio->activeOneShots(), 0);
}

// Each bus is mixed apart on its own device, and the whole mix is their sum; mute reaches
// every bus.
TEST_F(AudioTest, BusesAreMixedApartAndAddUpToTheMix) {
    REQUIRE_LOOPBACK();
    ASSERT_TRUE(audio->OpenLoopbackBuses());
    EXPECT_TRUE(audio->separateBuses());
    AudioSource* music = MakeSource(Tone(220, 1.0));
    // Set before Play, so that the source starts on its own bus.
    music->bus = AudioBus::Music;
    AudioSource* motor = MakeSource(Tone(660, 1.0));
    motor->bus = AudioBus::Loops;
    music->Play();
    motor->Play();
    audio->PlayOneShot(Tone(1320, 1.0), {}, 1.0f, 1.0f, false);
    const int frames = 4800;
    std::vector<float> bus[kAudioBusCount];
    // Points into the vectors, indexed by the value of AudioBus. The vectors must not be resized
    // once these are taken.
    float* out[kAudioBusCount];
    for (int i = 0; i < kAudioBusCount; ++i) {
        bus[i].resize(2 * frames);
        out[i] = bus[i].data();
    }
    ASSERT_TRUE(audio->RenderLoopbackBuses(out, frames / 4));  // the resampler's ramp
    // Writes over the quarter block from the start, so the samples measured begin after the ramp.
    ASSERT_TRUE(audio->RenderLoopbackBuses(out, frames));
    struct Case {
        AudioBus bus;
        // The three tones lie hundreds of hertz apart, so a margin of 20 Hz still tells which one
        // is on a bus.
        double hz;
    } cases[] = {{AudioBus::Effects, 1320}, {AudioBus::Music, 220}, {AudioBus::Loops, 660}};
    for (const Case& c : cases) {
        Block b;
        b.samples = bus[static_cast<int>(c.bus)];
        SCOPED_TRACE(static_cast<int>(c.bus));
        EXPECT_GT(b.Rms(), 0.1);
        EXPECT_NEAR(b.Frequency(), c.hz, 20.0) << "only its own sound is on the bus";
    }
    audio->SetMuted(true);
    ASSERT_TRUE(audio->RenderLoopbackBuses(out, frames / 4));  // the gain glides down
    ASSERT_TRUE(audio->RenderLoopbackBuses(out, frames));
    // Looks at each bus by itself: a bus that mute missed would show here even if the others were
    // silent.
    for (int i = 0; i < kAudioBusCount; ++i) {
        Block b;
        b.samples = bus[i];
        EXPECT_EQ(b.Peak(), 0.0) << "bus " << i;
    }
    audio->SetMuted(false);
    // The whole mix now: the three tones together, as loud as their powers add.
    Render(0.05);
    // Tones of different frequencies add by power: three equal ones have about 1.7 times the RMS
    // of one.
    const Block sum = Render(0.1);
    EXPECT_GT(sum.Rms(), 0.2);
    // Opening the plain loopback output ends the separate buses, and rendering by bus is refused
    // from then on.
    ASSERT_TRUE(audio->OpenOutput(AudioOutput::Loopback));
    EXPECT_FALSE(audio->separateBuses());
    EXPECT_FALSE(audio->RenderLoopbackBuses(out, frames)) << "one device mixes everything";
}

// A 2D one-shot with a pan sits on that side; without one it is the same in both ears.
TEST_F(AudioTest, PannedOneShotsLeanToTheirSideAtTheSameLoudness) {
    REQUIRE_LOOPBACK();
    struct Case {
        float pan;
        double rightOverLeftDb;  // at least (positive) or at most (negative); 0: equal
    } cases[] = {{0.0f, 0.0}, {-0.8f, -6.0}, {0.8f, 6.0}};  // the centre first: the others match its loudness
    double centreTotal = 0.0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pan);
        // A limit of 0 ends the voices still sounding. Without it the one-second tone of the case
        // before would ring into this one.
        audio->SetMaxOneShotVoices(0);
        audio->SetMaxOneShotVoices(16);
        ASSERT_TRUE(audio->PlayOneShot(Tone(440, 1.0), {}, 1.0f, 1.0f, false, c.pan));
        Render(0.05);
        const Block b = Render(0.2);
        // Above 0 the right side is louder. The 6 dB asked for is a ratio of about 2.
        const double lean = testing::Decibels(b.Rms(1) / b.Rms(0));
        if (c.rightOverLeftDb > 0)
            EXPECT_GT(lean, c.rightOverLeftDb);
        else if (c.rightOverLeftDb < 0)
            EXPECT_LT(lean, c.rightOverLeftDb);
        else
            EXPECT_NEAR(lean, 0.0, 0.1);
        // Power over both ears. The root of the ratio below turns it back into an amplitude, which
        // is what Decibels is given throughout this test.
        const double total = b.Rms(0) * b.Rms(0) + b.Rms(1) * b.Rms(1);
        if (c.pan == 0.0f) centreTotal = total;
        if (centreTotal > 0.0) EXPECT_NEAR(testing::Decibels(std::sqrt(total / centreTotal)), 0.0, 1.5);
    }
    // Had the centre case measured nothing, the loudness checks above would have been skipped
    // without a word.
    EXPECT_GT(centreTotal, 0.0);
}

TEST_F(AudioTest, SwitchingOutputKeepsSourcesPlaying) {
    AudioSource* s = MakeSource(Tone(440, 1.0));
    // Leaves the loopback device that SetUp may have opened, so playing starts with no output.
    audio->OpenOutput(AudioOutput::Silent);
    s->Play();
    for (int i = 0; i < 6; ++i) world.Step(kDt);
    // Six steps of 1/60 s, counted without a device.
    EXPECT_NEAR(s->time(), 0.1, 1e-6);
    // Skips only here, so that the timekeeping above is checked even where there is no loopback
    // device.
    if (!audio->OpenOutput(AudioOutput::Loopback)) GTEST_SKIP() << "no loopback device";
    EXPECT_TRUE(s->isPlaying());
    Render(0.02);
    EXPECT_GT(Render().Rms(0), 0.1);
}

// Without any output the system still keeps time, so game code sees the same states.
class SilentAudioTest : public ::testing::Test {
protected:
    // Opens no output; the first test confirms that the system is then Silent.
    void SetUp() override {
        RegisterAudioTypes();
        world.MakeCurrent();
        audio = &AudioSystem::Of(world);
    }
    World world;
    AudioSystem* audio = nullptr;
};

TEST_F(SilentAudioTest, SourcesEndAfterTheirClipUnlessTheyLoopAndStopWhenDisabled) {
    EXPECT_EQ(audio->output(), AudioOutput::Silent);
    GameObject* go = world.CreateObject("S");
    // Inactive while its sources are set up, so that they are enabled with clip, pitch and loop
    // already in place.
    go->SetActive(false);
    AudioSource* once = go->AddComponent<AudioSource>();
    once->clip = Tone(440, 0.5);
    once->playOnEnable = true;
    once->pitch = 2.0f;  // ends after 0.25 s
    AudioSource* looped = go->AddComponent<AudioSource>();
    looped->clip = Tone(440, 0.5);
    looped->loop = true;
    looped->playOnEnable = true;

    looped->Play();
    EXPECT_FALSE(looped->isPlaying()) << "a disabled source does not play";
    go->SetActive(true);
    EXPECT_TRUE(once->isPlaying());
    EXPECT_TRUE(looped->isPlaying());
    // 14 steps are 0.233 s, just short of the 0.25 s the clip lasts at double pitch; the next step
    // reaches its end.
    for (int i = 0; i < 14; ++i) world.Step(kDt);
    EXPECT_TRUE(once->isPlaying());
    world.Step(kDt);
    EXPECT_FALSE(once->isPlaying());
    // 75 steps in all, 1.25 s or two and a half turns of the loop: the time must have wrapped to
    // stay below 0.5.
    for (int i = 0; i < 60; ++i) world.Step(kDt);
    EXPECT_TRUE(looped->isPlaying());
    EXPECT_LT(looped->time(), 0.5);

    go->SetActive(false);
    EXPECT_FALSE(looped->isPlaying());
    go->SetActive(true);
    EXPECT_TRUE(looped->isPlaying()) << "plays again on enable";
    EXPECT_EQ(looped->time(), 0.0);
}

TEST_F(SilentAudioTest, FullVoicesDropTheQuietestThenTheOldest) {
    audio->SetMaxOneShotVoices(3);
    // Held here for the whole test, so the pointers compared below stay valid even for a clip
    // whose voice was dropped.
    auto a = Tone(100, 1.0), b = Tone(200, 1.0), c = Tone(300, 1.0), d = Tone(400, 1.0), e = Tone(500, 1.0);
    EXPECT_TRUE(audio->PlayOneShot(a, {}, 0.8f));
    EXPECT_TRUE(audio->PlayOneShot(b, {}, 0.3f));
    EXPECT_TRUE(audio->PlayOneShot(c, {}, 0.8f));
    EXPECT_TRUE(audio->PlayOneShot(d, {}, 0.8f));  // b is the quietest
    // The list runs from the oldest voice to the newest, so it checks both who was dropped and the
    // order of the rest.
    EXPECT_EQ(audio->oneShotClips(), (std::vector<const AudioClip*>{a.get(), c.get(), d.get()}));
    EXPECT_TRUE(audio->PlayOneShot(e, {}, 0.8f));  // all equal: a is the oldest
    EXPECT_EQ(audio->oneShotClips(), (std::vector<const AudioClip*>{c.get(), d.get(), e.get()}));

    EXPECT_FALSE(audio->PlayOneShot(nullptr, {}));
    EXPECT_FALSE(audio->PlayOneShot(a, {}, 0.0f)) << "volume 0 takes no voice";
    // NaN is neither above nor below 0, so a plain "volume <= 0" test would let it through.
    EXPECT_FALSE(audio->PlayOneShot(a, {}, std::nanf("")));
    // A lower limit takes effect at once by the same rule: c, d and e are equally loud, so the two
    // oldest go.
    audio->SetMaxOneShotVoices(1);
    EXPECT_EQ(audio->oneShotClips(), (std::vector<const AudioClip*>{e.get()}));

    world.SetScenes({{"Empty", [](World& w) {
        w.CreateObject("Root");
        return std::string();
    }}});
    ASSERT_EQ(world.LoadSceneNow(0), "");
    EXPECT_EQ(audio->activeOneShots(), 1) << "a voice rings on through a scene load";
}

TEST_F(SilentAudioTest, MasterSwitchIsReachedThroughTheCurrentWorld) {
    EXPECT_FALSE(Audio::muted());
    // The static calls find the system through the current world, hence MakeCurrent in SetUp.
    Audio::SetMuted(true);
    EXPECT_TRUE(audio->muted());
    // Volumes above 1 are held at 1.
    Audio::SetMasterVolume(2.0f);
    EXPECT_EQ(Audio::masterVolume(), 1.0f);
    Audio::SetMasterVolume(0.25f);
    EXPECT_EQ(audio->masterVolume(), 0.25f);
    // NaN gives full volume. The 0.25 set before shows that this is a real fallback and not the
    // old value kept.
    Audio::SetMasterVolume(std::nanf(""));
    EXPECT_EQ(audio->masterVolume(), 1.0f);
}

}  // namespace
}  // namespace bz
