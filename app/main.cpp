// buzzline: plays the game in a window, or headless with a fixed frame time for tests.
// Exit codes: 0 done, 1 the environment failed (data directory, display, summary file),
// 2 bad command line or input script, 3 bad scene or asset files.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/balance.h"
#include "app/designer_tools.h"
#include "app/level_tools.h"
#include "app/modules.h"
#include "app/options.h"
#include "engine/audio/audio_capture.h"
#include "engine/audio/audio_system.h"
#include "engine/core/time.h"
#include "engine/core/type_info.h"
#include "engine/core/world.h"
#include "engine/input/input_recorder.h"
#include "engine/input/input_system.h"
#include "engine/input/scripted_input.h"
#include "engine/platform/display.h"
#include "engine/platform/headless_platform.h"
#include "engine/platform/main_loop.h"
#include "engine/platform/window_platform.h"
#include "engine/services/analytics.h"
#include "engine/services/clock.h"
#include "engine/services/data_dir.h"
#include "engine/services/random.h"
#include "engine/services/run_summary.h"
#include "engine/services/settings.h"
#include "engine/text/font_library.h"
#include "game/levelrun/autoplay.h"

namespace {

constexpr int kExitOk = 0;
constexpr int kExitEnvironment = 1;
constexpr int kExitUsage = 2;
constexpr int kExitAssets = 3;

// The step function in Run polls this before each frame, so a signal ends the loop and Finish
// still writes the results. The children of a balance report are stopped this way.
volatile std::sig_atomic_t stopRequested = 0;

void OnStopSignal(int) {
    stopRequested = 1;
}

void InstallStopSignals() {
    struct sigaction action {};
    action.sa_handler = OnStopSignal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

// With --seed, every scene load starts the clock's sequence again, so each level of the
// run is laid from the same readings, and the random streams of effects again from the seed.
class SeededClockRestart : public bz::WorldSystem {
public:
    explicit SeededClockRestart(uint32_t seed) : seed_(seed) {}
    // Before every other system hears of the new scene.
    bz::SystemOrder order() const override { return bz::SystemOrder::Input; }
    // Repeats on each unload what Run does once at startup, so a later level starts from the same
    // clock readings and random streams as the first.
    void OnSceneUnloaded() override {
        bz::Clock::RestartSequence();
        bz::Random::SeedStreams(seed_);
    }

private:
    uint32_t seed_;
};

// The assets of an installed program (the Debian package: /usr/games/buzzline with
// /usr/share/buzzline/assets) lie beside it, wherever its tree was unpacked; a program in the
// build tree has none there and uses the source tree's.
std::filesystem::path DefaultAssetsDir() {
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (!ec) {
        const fs::path beside = exe.parent_path().parent_path() / "share" / "buzzline" / "assets";
        if (fs::is_regular_file(beside / "scenes" / "index.json", ec)) return beside;
    }
    return BUZZLINE_DEFAULT_ASSETS_DIR;
}

// Hands the code back so that callers can report and leave in one return statement.
int Fail(int code, const std::string& message) {
    std::cerr << "buzzline: " << message << "\n";
    return code;
}

int UsageError(const std::string& message) {
    std::cerr << "buzzline: " << message << "\n\n" << bz::app::Usage();
    return kExitUsage;
}

// Whether a file can be written at path (by a temporary file beside it and a rename, as the
// recording is): tried at start, so that a run is not played to its end only to be lost.
std::string CheckOutputFile(const std::string& path) {
    namespace fs = std::filesystem;
    std::error_code ec;
    if (fs::is_directory(path, ec)) return "it is a folder";
    std::string probe = path + ".tmp";
    int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) return std::strerror(errno);
    ::close(fd);
    ::unlink(probe.c_str());
    return {};
}

// Makes the data folder ready and takes it for this program (a second program on it would
// save over its progress), or, to share it read-only, only checks that it is there.
std::string OpenDataDir(const std::filesystem::path& dir, bool readOnly) {
    // Held for the whole process: in the browser the frames run after Run has returned.
    static bz::DataDirLock lock;
    if (readOnly) {
        std::error_code ec;
        if (dir.empty() || !std::filesystem::is_directory(dir, ec))
            return "--read-only: no data folder '" + dir.string() + "' to read";
        return {};
    }
    if (std::string err = bz::DataDir::Prepare(dir); !err.empty()) return err;
    return lock.Acquire(dir);
}

bool WriteSummary(const std::string& target, const nlohmann::json& summary) {
    // Without the replace handler, dump throws on text that is not valid UTF-8; with it, the bad
    // bytes become replacement characters.
    std::string text = summary.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
    if (target == "-") {
        std::cout << text << std::flush;
        return static_cast<bool>(std::cout);
    }
    std::ofstream out(target, std::ios::binary | std::ios::trunc);
    out << text;
    // Buffered data may fail only when it reaches the disk, so the stream is flushed before its
    // state is returned.
    out.flush();
    return static_cast<bool>(out);
}

int Finish(const bz::app::Options& o, bz::World& world, const std::unique_ptr<bz::Platform>& platform,
           bz::ScriptedInput* scriptSource, bz::InputRecorder* recorder, bz::AudioCapture* capture,
           std::optional<uint32_t> seed);

namespace fs = std::filesystem;
using bz::app::Options;

// --describe and --validate: they print their answer and give the exit code; nothing when
// neither is asked for.
std::optional<int> RunFileTools(const Options& o, const fs::path& assetsDir) {
    if (o.describe) {
        std::string text = bz::DescribeType(*o.describe);
        if (text.empty()) return Fail(kExitUsage, "--describe: no component or record type \"" + *o.describe + "\"");
        std::cout << text;
        return kExitOk;
    }
    if (o.validate && o.watch) {
        InstallStopSignals();
        return bz::app::ValidateAndWatch(assetsDir, [] { return stopRequested != 0; });
    }
    if (o.validate) {
        std::vector<std::string> problems = bz::app::ValidateAssets(assetsDir);
        for (const std::string& p : problems) std::cout << p << "\n";
        if (!problems.empty()) {
            std::cerr << "buzzline: " << problems.size() << " problem(s) in " << assetsDir.string() << "\n";
            return kExitAssets;
        }
        std::cout << "all scenes and templates in " << assetsDir.string() << " are valid\n";
        return kExitOk;
    }
    return std::nullopt;
}

// The display, the data folder and the files the run will write, checked before anything
// is played: kExitOk, or the failure's code.
int CheckEnvironment(const Options& o, bool windowed, const fs::path& dataDir) {
    if (windowed && !bz::HasDisplay())
        return Fail(kExitEnvironment,
                    "no display to open a window on (DISPLAY is not set); "
                    "run with --headless to play without a window");
    if (std::string err = OpenDataDir(dataDir, o.readOnly); !err.empty()) return Fail(kExitEnvironment, err);
    if (o.record)
        if (std::string err = CheckOutputFile(*o.record); !err.empty())
            return Fail(kExitEnvironment, "cannot write the recording to '" + *o.record + "': " + err);
    if (o.summary && *o.summary != "-")
        if (std::string err = CheckOutputFile(*o.summary); !err.empty())
            return Fail(kExitEnvironment, "cannot write the summary to '" + *o.summary + "': " + err);
    return kExitOk;
}

// What an --input script brings, and the seed the run plays.
struct Replay {
    std::unique_ptr<bz::ScriptedInput> script;
    std::optional<bz::RecordingHeader> recording;
    std::optional<uint32_t> seed;
};

int ReadReplay(const Options& o, Replay& replay) {
    if (o.inputFile) {
        bz::InputScript parsed = bz::ScriptedInput::Load(*o.inputFile);
        if (!parsed.ok()) return Fail(kExitUsage, "bad input script: " + parsed.error);
        replay.recording = std::move(parsed.header);
        replay.script = std::make_unique<bz::ScriptedInput>(std::move(parsed.events));
    }
    // A replay plays the recorded seed; a recording needs a seed to replay from, so a run
    // recorded without one takes it from the clock.
    const std::optional<bz::RecordingHeader>& recording = replay.recording;
    replay.seed = o.seed;
    if (!replay.seed && recording && recording->seed) {
        if (*recording->seed < 0 || *recording->seed > 0xFFFFFFFFll)
            return Fail(kExitUsage, "bad input script: " + *o.inputFile + ": the seed is not from 0 to 4294967295");
        replay.seed = static_cast<uint32_t>(*recording->seed);
    } else if (o.seed && recording && recording->seed && *recording->seed != *o.seed) {
        std::cerr << "buzzline: --seed " << *o.seed << " replaces the recording's seed " << *recording->seed
                  << ": the replay will not follow the recorded run\n";
    }
    if (!replay.seed && o.record) replay.seed = bz::Clock::NowSeed();
    return kExitOk;
}

// The scene list and the level table, checked, and the scene asked for among them.
int ReadScenes(const Options& o, const fs::path& assetsDir, std::vector<bz::SceneEntry>& scenes) {
    bz::Result<std::vector<bz::SceneEntry>> list = bz::app::BuildSceneList(assetsDir, o.assets.has_value());
    if (!list) return Fail(kExitAssets, list.error().message());
    scenes = std::move(*list);
    if (scenes.empty()) return Fail(kExitAssets, "the scene list is empty");
    if (std::vector<std::string> problems = bz::app::CheckLevelTable(); !problems.empty()) {
        for (size_t i = 1; i < problems.size(); ++i) std::cerr << problems[i] << "\n";
        return Fail(kExitAssets, problems.front());
    }
    if (o.scene >= static_cast<int>(scenes.size()))
        return UsageError("--scene " + std::to_string(o.scene) + ": there are " + std::to_string(scenes.size()) +
                          " scene(s), numbered from 0");
    return kExitOk;
}

void OpenStores(const Options& o, const fs::path& dataDir) {
    if (o.readOnly) {
        // Beside the holder of the folder: its settings are read, nothing is written there.
        bz::Settings::OpenReadOnly(dataDir);
        bz::Analytics::OpenInMemory();
    } else {
        bz::Settings::Open(dataDir);
        bz::Analytics::Open(dataDir);
        bz::FontLibrary::SetBakeCacheDirectory(dataDir);
    }
}

// The world and its loop live on the heap: in the browser the frames run after Run has
// returned (engine/platform/main_loop.h).
struct Session {
    bz::World world;
    std::unique_ptr<bz::Platform> platform;
    std::unique_ptr<bz::AudioCapture> capture;  // --render-audio
    bz::ScriptedInput* scriptSource = nullptr;  // --input
    bz::InputRecorder* recorder = nullptr;      // --record
    int exitCode = kExitOk;
};

// The world's screen, seeds, input, systems, sound capture and watchers, then its first
// scene and the built-in player.
int SetUpWorld(const Options& o, bool windowed, Replay& replay, std::vector<bz::SceneEntry>& scenes, Session& session) {
    using namespace bz;
    World& world = session.world;
    world.MakeCurrent();
    const std::optional<RecordingHeader>& recording = replay.recording;
    if (o.safeArea) Screen::SetSafeInsets({o.safeArea->top, o.safeArea->right, o.safeArea->bottom, o.safeArea->left});
    // A headless replay lays the level out at the recorded screen's size.
    if (recording && recording->width > 0 && !windowed && !o.screenshot)
        Screen::SetSize(recording->width, recording->height);
    if (replay.seed) {
        Clock::UseSequence(*replay.seed);
        Random::SeedStreams(*replay.seed);
        world.AddSystem<SeededClockRestart>(*replay.seed);
    } else {
        Random::SeedStreams(Clock::NowSeed());
    }
    if (replay.script) {
        session.scriptSource = replay.script.get();
        InputSystem::Of(world).AddSource(std::move(replay.script));
    }
    session.recorder = o.record ? world.AddSystem<InputRecorder>(replay.seed) : nullptr;
    app::InstallModuleSystems(world);
    if (o.renderAudio || o.renderAudioStems) {
        auto path = [](const std::optional<std::string>& p) {
            return p ? std::optional<fs::path>(*p) : std::nullopt;
        };
        session.capture =
            std::make_unique<AudioCapture>(AudioSystem::Of(world), path(o.renderAudio), path(o.renderAudioStems));
        if (std::string err = session.capture->Open(o.mute); !err.empty())
            return Fail(kExitEnvironment, "--render-audio: " + err);
    }
    app::WatchLevel(world);
    // A window is where a designer looks at changes; a headless run keeps to its files
    // unless told to watch them.
    if (windowed || o.watch) app::StartHotReload(world);
    world.SetScenes(std::move(scenes));
    if (std::string err = world.LoadSceneNow(o.scene); !err.empty()) return Fail(kExitAssets, err);
    if (o.autoplay)
        game::EnableAutoplay(world, o.skills.empty() ? game::Skill::Expert() : *game::Skill::Parse(o.skills.front()));
    return kExitOk;
}

// What runs the frames: a window, the frames up to a screenshot, or a headless run (a
// replay at its recorded frame times).
int MakePlatform(const Options& o, bool windowed, const Replay& replay, Session& session) {
    using namespace bz;
    World& world = session.world;
    const std::optional<RecordingHeader>& recording = replay.recording;
    RunLimits limits;
    if (o.frames) limits.frames = *o.frames;
    if (o.seconds) limits.seconds = *o.seconds;
    // A replay ends where the recorded run ended, unless told otherwise.
    if (recording && recording->frames >= 0 && !o.frames && !o.seconds) limits.frames = recording->frames;
    const float dt = o.fps ? 1.0f / static_cast<float>(*o.fps) : o.dt.value_or(HeadlessPlatform::kDefaultFrameSeconds);
    std::unique_ptr<Platform>& platform = session.platform;
    if (windowed) {
        std::string err;
        WindowOptions window;
        window.maxFps = o.fps.value_or(0);
        platform = CreateWindowPlatform(world, window, limits, err);
        if (!platform) return Fail(kExitEnvironment, err);
        if (o.mute)
            app::MuteSound(world);
        else
            app::OpenSoundDevice(world);
    } else if (o.screenshot) {
        // The picture shows the frame that reaches --at seconds (the first frame for 0), laid
        // out at the picture's size.
        Screen::SetSize(o.width.value_or(Screen::width()), o.height.value_or(Screen::height()));
        RunLimits shotLimits;
        shotLimits.frames = std::max<int64_t>(1, static_cast<int64_t>(std::ceil(o.at.value_or(0.0) / dt - 1e-6)));
        platform = std::make_unique<HeadlessPlatform>(world, dt, shotLimits);
    } else {
        auto headless = std::make_unique<HeadlessPlatform>(
            world, recording && !o.dt && recording->frameTime ? *recording->frameTime : dt, limits);
        if (recording && !o.dt) headless->SetFrameTimes(recording->frameTimes);
        platform = std::move(headless);
    }
    return kExitOk;
}

int Run(const Options& o) {
    using namespace bz;
    const fs::path assetsDir = o.assets ? fs::path(*o.assets) : DefaultAssetsDir();
    app::RegisterModuleTypes();
    if (std::optional<int> code = RunFileTools(o, assetsDir)) return *code;

    const bool windowed = !o.headless && !o.screenshot;
    const fs::path dataDir = o.dataDir ? fs::path(*o.dataDir) : DataDir::Default();
    if (int code = CheckEnvironment(o, windowed, dataDir); code != kExitOk) return code;
    Replay replay;
    if (int code = ReadReplay(o, replay); code != kExitOk) return code;
    std::vector<SceneEntry> scenes;
    if (int code = ReadScenes(o, assetsDir, scenes); code != kExitOk) return code;
    OpenStores(o, dataDir);

    auto session = std::make_shared<Session>();
    if (int code = SetUpWorld(o, windowed, replay, scenes, *session); code != kExitOk) return code;
    if (int code = MakePlatform(o, windowed, replay, *session); code != kExitOk) return code;
    // The inspector goes with every window (F1), and over a screenshot when asked for.
    if (windowed || o.inspect) app::InstallInspector(session->world, assetsDir, o.inspect);

    InstallStopSignals();
    auto step = [session, o] {
        if (stopRequested) return false;
        Platform& platform = *session->platform;
        const int64_t before = platform.framesRun();
        const bool more = platform.Step();
        if (platform.framesRun() == before) return false;
        // The mix of the frame just run, up to its end.
        if (session->capture) session->capture->RenderUntil(Time::unscaledTime);
        if (o.hashEvery && platform.framesRun() % *o.hashEvery == 0)
            std::cerr << "stateHash frame " << platform.framesRun() << " " << app::StateHashText(session->world) << "\n";
        if (o.oneLevel && app::LevelEnded(session->world)) return false;
        return more;
    };
    const std::optional<uint32_t> seed = replay.seed;
    RunMainLoop(step, [session, o, seed] {
        session->exitCode = Finish(o, session->world, session->platform, session->scriptSource, session->recorder,
                                   session->capture.get(), seed);
    });
    return session->exitCode;
}

// After the last frame: the recording, the screenshot, the summary and the quit hooks.
int Finish(const bz::app::Options& o, bz::World& world, const std::unique_ptr<bz::Platform>& platform,
           bz::ScriptedInput* scriptSource, bz::InputRecorder* recorder, bz::AudioCapture* capture,
           std::optional<uint32_t> seed) {
    using namespace bz;
    if (recorder) {
        if (std::string err = recorder->Write(*o.record); !err.empty())
            return Fail(kExitEnvironment, "cannot write the recording: " + err);
    }
    if (capture) {
        if (std::string err = capture->Close(); !err.empty()) return Fail(kExitEnvironment, "--render-audio: " + err);
    }
    if (o.screenshot) {
        if (std::string err = RenderScreenshot(world, *o.screenshot, Screen::width(), Screen::height(),
                                               app::InspectorOverlay(world));
            !err.empty())
            return Fail(kExitEnvironment, "cannot write the screenshot '" + *o.screenshot + "': " + err);
    }

    nlohmann::json summary = {
        {"frames", platform->framesRun()}, {"time", Time::time}, {"scene", world.activeSceneIndex()}};
    if (scriptSource) summary["inputProblems"] = scriptSource->problems();
    summary["seed"] = seed ? nlohmann::json(*seed) : nlohmann::json(nullptr);
    summary["stateHash"] = app::StateHashText(world);
    RunSummary::Collect(summary);
    world.Quit();
    // After the quit hooks, which write what was still waiting (the last coins).
    // A read-only run keeps nothing by design: not saved, but not a failure either.
    summary["saved"] = !Settings::lastSaveFailed() && !Settings::isReadOnly();

    if (o.summary && !WriteSummary(*o.summary, summary))
        return Fail(kExitEnvironment, "cannot write the summary to '" + *o.summary + "'");
    // A player in a window saw the notice; a headless run (a test, a balance level) must not
    // pass for one whose progress was kept.
    if (!o.headless || !Settings::lastSaveFailed()) return kExitOk;
    return Fail(kExitEnvironment, "progress was not saved: " + Settings::lastSaveError());
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    bz::app::ParseResult parsed = bz::app::ParseOptions(args);
    if (!parsed.error.empty()) return UsageError(parsed.error);
    if (parsed.options.help) {
        std::cout << bz::app::Usage();
        return kExitOk;
    }
    try {
        // Branches off before Run, so the parent of a balance report builds no world of its own;
        // its children do the playing.
        if (parsed.options.balance) return bz::app::RunBalance(parsed.options);
        return Run(parsed.options);
    } catch (const std::exception& e) {
        // Exceptions from either path, such as a file system error, become a message and exit code
        // 1 instead of ending the program abruptly.
        return Fail(kExitEnvironment, std::string("unexpected failure: ") + e.what());
    }
}
