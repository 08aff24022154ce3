// Ids live in the table of their world or template: handles cross worlds, outlive the current
// world, read as none once their owner is gone, and worlds on two threads share nothing.
#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <latch>
#include <memory>
#include <ostream>
#include <set>
#include <thread>
#include <vector>

#include "engine/core/asset.h"
#include "engine/core/reflect.h"
#include "engine/core/world.h"

namespace bz::test {
namespace {

class Marker : public Component {
public:
    int value = 0;
    Ref<GameObject> prefab;  // as a scene's spawner points at a template's root
    static void Reflect(TypeBuilder<Marker>& t) { t.Field("value", &Marker::value).Field("prefab", &Marker::prefab); }
};

struct Bare : Object {};

GameObject* MarkedObject(World& w, int value) {
    RegisterType<Marker>("Marker");
    GameObject* go = w.CreateObject("marked");
    go->AddComponent<Marker>()->value = value;
    return go;
}

TEST(ObjectTableTest, ARefToAnObjectOfOneWorldResolvesWhileAnotherIsCurrentAndAfterItIsGone) {
    World a;
    GameObject* go = MarkedObject(a, 1);
    Ref<GameObject> toObject = go;
    Ref<Marker> toComponent = go->GetComponent<Marker>();
    Ref<GameObject> toB;
    {
        World b;  // current from here on
        ASSERT_EQ(World::current(), &b);
        toB = MarkedObject(b, 2);
        EXPECT_EQ(toObject.get(), go);
        EXPECT_EQ(toComponent->value, 1);
        EXPECT_EQ(toB->GetComponent<Marker>()->value, 2);
        b.Step(0.02f);
        a.MakeCurrent();
        EXPECT_EQ(toB->GetComponent<Marker>()->value, 2);
        b.MakeCurrent();
    }
    EXPECT_EQ(World::current(), nullptr);
    EXPECT_EQ(toObject.get(), go);
    EXPECT_EQ(toComponent->value, 1);
    EXPECT_EQ(toB.get(), nullptr);
    a.Step(0.02f);
    EXPECT_EQ(toComponent->value, 1);
}

// Objects made the same way in two worlds take the same slot of their own tables: only the
// table in the id keeps them apart. Objects and components made in a world that is not the
// current one still belong to it, and go with it.
TEST(ObjectTableTest, IdsOfTwoWorldsNeverResolveToEachOthersObjects) {
    World a;
    World b;
    GameObject* inA = MarkedObject(a, 1);
    GameObject* inB = MarkedObject(b, 2);
    EXPECT_EQ(inA->id().index, inB->id().index);
    EXPECT_EQ(inA->id().generation, inB->id().generation);
    EXPECT_NE(inA->id(), inB->id());
    EXPECT_EQ(Object::Resolve(inA->id()), inA);
    EXPECT_EQ(Object::Resolve(inB->id()), inB);

    // A forged id: A's slot under B's table names B's object, never A's.
    ObjectId forged = inA->id();
    forged.table = inB->id().table;
    forged.tableGeneration = inB->id().tableGeneration;
    EXPECT_EQ(Object::Resolve(forged), inB);

    // b is current; these go to a.
    ASSERT_EQ(World::current(), &b);
    GameObject* madeInA = a.CreateObject("later");
    Ref<Marker> addedInA = madeInA->AddComponent<Marker>();
    Ref<GameObject> copyInA = a.Instantiate(*inA);
    const size_t aObjects = a.objectTable().liveObjects();
    const size_t bObjects = b.objectTable().liveObjects();
    EXPECT_EQ(aObjects, 3u * 3u);  // three objects with a transform and a marker each
    EXPECT_EQ(bObjects, 3u);
    EXPECT_EQ(madeInA->id().table, inA->id().table);
    EXPECT_EQ(addedInA.id().table, inA->id().table);
    EXPECT_EQ(copyInA.id().table, inA->id().table);
    EXPECT_EQ(copyInA->GetComponent<Marker>()->id().table, inA->id().table);
    EXPECT_EQ(copyInA->transform()->id().table, inA->id().table);
    a.Destroy(copyInA.get());
    a.Step(0.0f);
    EXPECT_EQ(copyInA.get(), nullptr);
    EXPECT_EQ(a.objectTable().liveObjects(), aObjects - 3);
    EXPECT_EQ(b.objectTable().liveObjects(), bObjects);
}

uint16_t NumberOf(ObjectTable& table) {
    ObjectTable::Filling filling(table);
    return Bare{}.id().table;
}

// A world's number comes back to a later world (with a new generation), once every other
// number has been used; that world's objects take the same slots. Handles into the gone
// world must not name them.
TEST(ObjectTableTest, ADestroyedWorldsObjectsReadAsNoneEvenWhenItsTableNumberIsReused) {
    auto gone = std::make_unique<World>();
    GameObject* go = MarkedObject(*gone, 1);
    Ref<GameObject> toObject = go;
    Ref<Marker> toComponent = go->GetComponent<Marker>();
    Ref<Transform> toTransform = go->transform();
    const ObjectId old = go->id();
    gone.reset();
    EXPECT_EQ(toObject.get(), nullptr);
    EXPECT_EQ(toComponent.get(), nullptr);
    EXPECT_EQ(toTransform.get(), nullptr);
    EXPECT_FALSE(toComponent);

    // Use up the fresh numbers: the first table that takes an older number ends them.
    std::vector<std::unique_ptr<ObjectTable>> placeholders;
    uint16_t last = 0;
    for (size_t made = 0; made < detail::kMaxObjectTables; ++made) {
        placeholders.push_back(std::make_unique<ObjectTable>());
        const uint16_t number = NumberOf(*placeholders.back());
        if (number == old.table) placeholders.pop_back();  // freed again, for a world below
        if (number <= last) break;
        last = number;
    }
    std::vector<std::unique_ptr<World>> worlds;
    GameObject* again = nullptr;
    while (!again && worlds.size() < detail::kMaxObjectTables) {
        worlds.push_back(std::make_unique<World>());
        GameObject* made = MarkedObject(*worlds.back(), 2);
        if (made->id().table == old.table) again = made;
    }
    ASSERT_NE(again, nullptr) << "no world took the gone world's number";
    EXPECT_EQ(again->id().index, old.index);
    EXPECT_EQ(again->id().generation, old.generation);
    EXPECT_NE(again->id().tableGeneration, old.tableGeneration);
    EXPECT_EQ(toObject.get(), nullptr);
    EXPECT_EQ(toComponent.get(), nullptr);
    EXPECT_EQ(Object::Resolve(old), nullptr);
}

// A scene's prefab field points at a template's root. The template's objects live in its
// own table, whichever world was current when it was built: they resolve from any world,
// with none current, after that world is gone, and read as none once the template goes.
TEST(ObjectTableTest, ATemplatesObjectsResolveFromScenesAndGoWithTheTemplate) {
    RegisterType<Marker>("Marker");
    auto t = std::make_shared<Template>();
    t->name = "crate";
    Ref<GameObject> root;
    Ref<Marker> rootMarker;
    {
        World builtWhileCurrent;
        root = t->root();
        rootMarker = t->root()->AddComponent<Marker>();
        rootMarker->value = 7;
        GameObject* child = t->CreateObject("lid");
        child->AddComponent(*TypeRegistry::Get().Find("Marker"));
        rootMarker->prefab = child;
        EXPECT_EQ(ObjectTable::Of(root.id()), &t->objectTable());
        EXPECT_EQ(ObjectTable::Of(rootMarker.id()), &t->objectTable());
        EXPECT_EQ(ObjectTable::Of(child->GetComponent<Marker>()->id()), &t->objectTable());
        EXPECT_EQ(ObjectTable::Of(child->transform()->id()), &t->objectTable());
        EXPECT_EQ(builtWhileCurrent.objectTable().liveObjects(), 0u);
    }
    AssetRegistry::Get().Add(t);
    ASSERT_EQ(World::current(), nullptr);
    EXPECT_EQ(rootMarker->value, 7);

    World scene;
    GameObject* spawner = MarkedObject(scene, 0);
    spawner->GetComponent<Marker>()->prefab = AssetRegistry::Get().Find<Template>("crate")->root();
    Ref<GameObject>& prefab = spawner->GetComponent<Marker>()->prefab;
    ASSERT_EQ(prefab.get(), root.get());
    GameObject* copy = scene.Instantiate(*prefab, Vec3{1, 0, 0}, Quat::Identity());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->GetComponent<Marker>()->value, 7);
    // The copy's inner reference points into the copy, in the scene's table.
    EXPECT_EQ(copy->GetComponent<Marker>()->prefab.get(), copy->transform()->Find("lid")->gameObject());
    EXPECT_EQ(copy->id().table, spawner->id().table);
    {
        World other;
        EXPECT_EQ(prefab.get(), root.get());
    }
    EXPECT_EQ(prefab->GetComponent<Marker>()->value, 7);

    AssetRegistry::Get().Clear();
    t.reset();
    EXPECT_EQ(prefab.get(), nullptr);
    EXPECT_EQ(rootMarker.get(), nullptr);
    EXPECT_EQ(copy->GetComponent<Marker>()->value, 7);

    // Built on a loading thread that has ended since: its ids live on with the template.
    std::shared_ptr<Template> loaded;
    std::thread([&] {
        loaded = std::make_shared<Template>();
        loaded->root()->AddComponent<Marker>()->value = 3;
    }).join();
    Ref<Marker> loadedMarker = loaded->root()->GetComponent<Marker>();
    ASSERT_TRUE(loadedMarker);
    EXPECT_EQ(scene.Instantiate(*loaded)->GetComponent<Marker>()->value, 3);
}

// Tests make objects with no world at all; they take ids in their thread's own table. One
// made on a thread that has ended reads as none and can still be destroyed.
TEST(ObjectTableTest, ObjectsMadeWithNoWorldCurrentHaveIdsOfTheirThread) {
    ASSERT_EQ(World::current(), nullptr);
    auto bare = std::make_unique<Bare>();
    const ObjectId id = bare->id();
    EXPECT_NE(id.index, 0u);
    EXPECT_EQ(Object::Resolve(id), bare.get());
    bare.reset();
    EXPECT_EQ(Object::Resolve(id), nullptr);
    Bare reused;
    EXPECT_EQ(reused.id().index, id.index);
    EXPECT_EQ(Object::Resolve(id), nullptr);
    EXPECT_EQ(Object::Resolve(reused.id()), &reused);

    std::unique_ptr<Bare> fromThread;
    ObjectId seenThere;
    Object* resolvedThere = nullptr;
    std::thread([&] {
        fromThread = std::make_unique<Bare>();
        seenThere = fromThread->id();
        resolvedThere = Object::Resolve(seenThere);
    }).join();
    EXPECT_EQ(resolvedThere, fromThread.get());
    EXPECT_NE(seenThere.table, reused.id().table);
    EXPECT_EQ(Object::Resolve(seenThere), nullptr);
    fromThread.reset();
    EXPECT_EQ(Object::Resolve(reused.id()), &reused);
}

// A scene that makes and destroys objects every frame: each spawner copies a template (one
// template shared by every world, as the asset cache shares it), keeps handles to its copies
// and destroys the oldest; each part of a copy starts a routine that destroys it a few frames
// on, unless the spawner was quicker.
class Spawner : public Component {
public:
    Ref<GameObject> prefab;
    std::vector<Ref<GameObject>> copies;
    int spawned = 0;
    int seenAlive = 0;
    static void Reflect(TypeBuilder<Spawner>& t) { t.Field("prefab", &Spawner::prefab); }

protected:
    void Update() override {
        for (const Ref<GameObject>& r : copies) seenAlive += r ? 1 : 0;
        if (copies.size() >= 6) {
            Destroy(copies.front().get());
            copies.erase(copies.begin());
        }
        const Vec3 at{static_cast<float>(spawned % 7), 0.0f, static_cast<float>(spawned)};
        copies.push_back(World::current()->Instantiate(*prefab, at, Quat::Identity()));
        ++spawned;
    }
};

class ShortLived : public Component {
public:
    int frames = 3;        // how long it lives, in frames
    float seconds = 0.0f;  // or in seconds of game time, when above 0
    static void Reflect(TypeBuilder<ShortLived>& t) {
        t.Field("frames", &ShortLived::frames).Field("seconds", &ShortLived::seconds);
    }

protected:
    void Start() override { StartRoutine(Expire()); }

private:
    Routine Expire() {
        if (seconds > 0.0f) {
            co_await WaitForSeconds{seconds};
        } else {
            for (int i = 0; i < frames; ++i) co_await NextFrame{};
        }
        Destroy(gameObject());
    }
};

struct ChurnResult {
    int spawned = 0;
    int seenAlive = 0;
    size_t objectsLeft = 0;
    size_t tableLeft = 0;
    bool operator==(const ChurnResult&) const = default;
    friend std::ostream& operator<<(std::ostream& o, const ChurnResult& r) {
        return o << r.spawned << " spawned, " << r.seenAlive << " seen alive, " << r.objectsLeft << " objects and "
                 << r.tableLeft << " ids left";
    }
};

ChurnResult RunChurn(Template& prefab, int frames) {
    World world;
    std::vector<Spawner*> spawners;
    for (int i = 0; i < 4; ++i) {
        Spawner* s = world.CreateObject("spawner")->AddComponent<Spawner>();
        s->prefab = prefab.root();
        spawners.push_back(s);
    }
    for (int f = 0; f < frames; ++f) world.Step(1.0f / 60);
    ChurnResult r;
    for (Spawner* s : spawners) {
        r.spawned += s->spawned;
        r.seenAlive += s->seenAlive;
    }
    r.objectsLeft = world.objectCount();
    r.tableLeft = world.objectTable().liveObjects();
    return r;
}

TEST(ObjectTableTest, TwoWorldsBuiltSteppedAndTornDownOnTwoThreadsAtOnce) {
    RegisterType<Spawner>("Spawner");
    RegisterType<ShortLived>("ShortLived");
    Template prefab;
    prefab.root()->AddComponent<ShortLived>()->frames = 8;
    prefab.CreateObject("part")->AddComponent<ShortLived>()->seconds = 0.05f;
    constexpr int kFrames = 1000;

    const ChurnResult alone = RunChurn(prefab, kFrames);
    EXPECT_EQ(alone.spawned, 4 * kFrames);
    // Each spawner sees the copies it made in the last six frames alive (its own Destroy
    // ends them before their routine would), fewer in the first frames.
    EXPECT_EQ(alone.seenAlive, 4 * (0 + 1 + 2 + 3 + 4 + 5 + 6 * (kFrames - 6)));
    // The spawners, their last six copies, and the parts of the last four (a part ends
    // itself 0.05 s after its first frame, four frames after its copy was made).
    EXPECT_EQ(alone.objectsLeft, 4u + 4u * 6u + 4u * 4u);
    EXPECT_EQ(alone.tableLeft, alone.objectsLeft * 3);  // each with a transform and a component
    for (int round = 0; round < 3; ++round) {
        ChurnResult results[2];
        std::latch bothReady(2);  // so that the two runs overlap from their first object on
        auto run = [&](ChurnResult& out) {
            bothReady.arrive_and_wait();
            out = RunChurn(prefab, kFrames);
        };
        std::thread first(run, std::ref(results[0]));
        std::thread second(run, std::ref(results[1]));
        first.join();
        second.join();
        EXPECT_EQ(results[0], alone) << "round " << round;
        EXPECT_EQ(results[1], alone) << "round " << round;
    }
    EXPECT_EQ(World::current(), nullptr);
}

}  // namespace
}  // namespace bz::test

namespace bz::test {
namespace {

// Tables come and go for the whole run of a program (a pool's templates, a world per level
// in the balance runs): long after the list of freed numbers has come round, every table
// alive holds a number of its own and keeps its objects.
TEST(ObjectTableTest, NumbersStayUniqueAfterTheFreedListWrapsRound) {
    // A few long-lived tables with an object each, made among the churn.
    std::vector<std::unique_ptr<World>> lasting;
    std::vector<Ref<GameObject>> lastingObjects;
    std::deque<std::unique_ptr<ObjectTable>> window;  // the latest few short-lived tables
    std::set<uint16_t> held;  // numbers in use: the lasting worlds' and the window's
    size_t clashes = 0;
    const size_t rounds = 3 * detail::kMaxObjectTables;
    for (size_t i = 0; i < rounds; ++i) {
        if (i % (rounds / 4) == 7) {
            lasting.push_back(std::make_unique<World>());
            GameObject* go = MarkedObject(*lasting.back(), static_cast<int>(lasting.size()));
            lastingObjects.push_back(go);
            clashes += held.count(go->id().table);
            held.insert(go->id().table);
        }
        window.push_back(std::make_unique<ObjectTable>());
        const uint16_t number = NumberOf(*window.back());
        clashes += held.count(number);
        held.insert(number);
        if (window.size() > 5) {
            held.erase(NumberOf(*window.front()));
            window.pop_front();
        }
    }
    EXPECT_EQ(clashes, 0u) << "a new table took a number still in use";
    ASSERT_EQ(lasting.size(), 4u);
    for (size_t k = 0; k < lasting.size(); ++k) {
        GameObject* go = lastingObjects[k].get();
        ASSERT_NE(go, nullptr) << "world " << k;
        EXPECT_EQ(go->GetComponent<Marker>()->value, static_cast<int>(k + 1));
    }
}

}  // namespace
}  // namespace bz::test
