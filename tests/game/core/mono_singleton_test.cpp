#include <gtest/gtest.h>

#include "engine/core/reflect.h"
#include "game/core/mono_singleton.h"

namespace game {
namespace {

using bz::LogLevel;

// Each test uses its own manager class: the singleton state is class-wide and lives for
// the whole process, exactly as in the game.
template <int N>
class Manager : public MonoSingleton<Manager<N>> {
public:
    static inline int inits = 0;
    void Init() override {
        MonoSingleton<Manager<N>>::persistOnSceneLoad = false;
        ++inits;
        MonoSingleton<Manager<N>>::Init();
    }
};

// A manager with a creation step of its own: the base's does not run.
template <int N>
class OwnStep : public MonoSingleton<OwnStep<N>> {
public:
    static inline int inits = 0;
    static inline int awakes = 0;
    void Init() override {
        MonoSingleton<OwnStep<N>>::persistOnSceneLoad = false;
        ++inits;
    }

protected:
    void Awake() override { ++awakes; }
};

template <class T>
T* Spawn(bz::World& w, const char* name) {
    return w.CreateObject(name)->AddComponent<T>();
}

TEST(MonoSingletonTest, CreationRegistersTheFirstAndInitRunsOnce) {
    using M = Manager<1>;
    bz::World world;
    M* m = Spawn<M>(world, "Managers");
    EXPECT_EQ(M::inits, 1);
    EXPECT_EQ(M::instance(), m);
    EXPECT_FALSE(M::isTemporaryInstance());
    EXPECT_EQ(M::inits, 1);
    EXPECT_FALSE(m->gameObject()->keepsOnLoad());  // Init turned persistence off first
}

TEST(MonoSingletonTest, ADuplicateLogsOneErrorAndRemovesItsComponent) {
    // Registered as one per scene, so that --validate names a second one in a scene file.
    EXPECT_TRUE(bz::RegisterType<Manager<2>>("MenuManager").onePerScene);
    using M = Manager<2>;
    bz::World world;
    bz::Log::Capture log;
    M* first = Spawn<M>(world, "A");
    bz::GameObject* second = world.CreateObject("B");
    second->AddComponent<M>();
    ASSERT_EQ(log.entries().size(), 1u);
    EXPECT_EQ(log.entries()[0].level, LogLevel::Error);
    EXPECT_EQ(log.entries()[0].text, "Another instance of MenuManager is already exist! Destroying self...");
    EXPECT_EQ(second->GetComponent<M>(), nullptr);
    EXPECT_NE(world.Find("B"), nullptr);  // the object stays
    EXPECT_EQ(M::instance(), first);
    world.Step(0.02f);
}

TEST(MonoSingletonTest, AccessorFindsAnObjectWhoseCreationStepHasNotRunYet) {
    using M = Manager<3>;
    bz::World world;
    world.BeginBatch();
    M* m = Spawn<M>(world, "Pending");
    EXPECT_EQ(M::instance(), m);
    EXPECT_EQ(M::inits, 1);
    world.EndBatch();  // its own creation step now finds itself registered
    EXPECT_EQ(M::inits, 1);
    EXPECT_EQ(M::instance(), m);
}

TEST(MonoSingletonTest, MissingManagerGetsATemporaryInstanceWithAWarning) {
    bz::RegisterType<Manager<4>>("GameManager");
    using M = Manager<4>;
    bz::World world;
    bz::Log::Capture log;
    M* m = M::instance();
    ASSERT_NE(m, nullptr);
    EXPECT_TRUE(M::isTemporaryInstance());
    EXPECT_EQ(m->gameObject()->name(), "Temp Instance of GameManager");
    ASSERT_EQ(log.entries().size(), 1u);
    EXPECT_EQ(log.entries()[0].level, LogLevel::Warning);
    EXPECT_EQ(log.entries()[0].text, "No instance of GameManager, a temporary one is created.");
    EXPECT_EQ(M::inits, 1);
    EXPECT_EQ(M::instance(), m);
}

TEST(MonoSingletonTest, ANewSceneRegistersItsOwnManagerWithoutASecondInit) {
    using M = Manager<5>;
    bz::World world;
    world.SetScenes({{"level", [](bz::World& w) {
                          Spawn<M>(w, "Managers");
                          return std::string();
                      }}});
    ASSERT_EQ(world.LoadSceneNow(0), "");
    bz::Ref<M> old = M::instance();
    world.LoadScene(0);
    world.Step(0.02f);
    EXPECT_FALSE(old);
    M* fresh = M::instance();
    ASSERT_NE(fresh, nullptr);
    EXPECT_NE(bz::Ref<M>(fresh), old);
    EXPECT_EQ(M::inits, 1);
    EXPECT_FALSE(M::isTemporaryInstance());
}

TEST(MonoSingletonTest, AfterQuitTheAccessorSearchesAgain) {
    using M = OwnStep<2>;
    bz::World world;
    M* a = Spawn<M>(world, "A");
    EXPECT_EQ(M::instance(), a);
    world.Quit();
    a->gameObject()->SetActive(false);  // a fresh search can no longer find it
    M* b = Spawn<M>(world, "B");
    EXPECT_EQ(M::instance(), b);
    EXPECT_EQ(M::inits, 1);
}

TEST(MonoSingletonTest, OwnCreationStepDefersRegistrationToFirstUse) {
    using M = OwnStep<1>;
    bz::World world;
    bz::Log::Capture log;
    M* a = Spawn<M>(world, "A");
    Spawn<M>(world, "B");  // duplicates go unnoticed
    EXPECT_EQ(M::awakes, 2);
    EXPECT_EQ(M::inits, 0);
    EXPECT_EQ(M::instance(), a);  // the first one the search finds
    EXPECT_EQ(M::inits, 1);
    EXPECT_TRUE(log.entries().empty());
}

}  // namespace
}  // namespace game
