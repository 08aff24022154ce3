/*
 * Builds a small template, copies it into worlds and checks the copies. Each copy must have its
 * own values and references into itself, leave the template as it was, and run its creation hooks
 * once it is complete and active. The hooks write to a shared Journal, so a test clears it before
 * the part it measures.
 */
#include <gtest/gtest.h>

#include "spy.h"

#include "engine/core/reflect.h"

namespace bz::test {
namespace {

// A template: root with a Spy whose references point at a child and at the child's Spy.
std::shared_ptr<Template> MakeTemplate() {
    RegisterType<Spy>("Spy");
    auto t = std::make_shared<Template>();
    t->name = "thing";
    GameObject* root = t->root();
    GameObject* child = t->CreateObject("Child");
    child->transform()->SetLocalPosition({0, 1, 0});
    child->SetLayer(11);
    Spy* childSpy = child->AddComponent<Spy>();
    childSpy->label = "child";
    Spy* rootSpy = root->AddComponent<Spy>();
    rootSpy->label = "root";
    // One reference to an object and one to a component, as both kinds have to be redirected in a
    // copy.
    rootSpy->other = child;
    rootSpy->otherSpy = childSpy;
    rootSpy->counter = 7;
    return t;
}

TEST(TemplateTest, CopiesAreIndependentAndReferencesPointIntoEachCopy) {
    // Cleared before the template is built, so that the check below covers its AddComponent calls.
    Journal().clear();
    auto t = MakeTemplate();
    EXPECT_TRUE(Journal().empty());  // no hooks on template objects
    World world;
    GameObject* a = world.Instantiate(*t, Vec3{1, 0, 0}, Quat::Identity());
    GameObject* b = world.Instantiate(*t, Vec3{2, 0, 0}, Quat::Identity());
    Spy* sa = a->GetComponent<Spy>();
    Spy* sb = b->GetComponent<Spy>();
    ASSERT_NE(sa, nullptr);
    EXPECT_EQ(sa->counter, 7);
    EXPECT_EQ(sa->other.get(), a->transform()->Find("Child")->gameObject());
    EXPECT_EQ(sb->other.get(), b->transform()->Find("Child")->gameObject());
    EXPECT_EQ(sa->otherSpy.get(), a->transform()->Find("Child")->gameObject()->GetComponent<Spy>());
    EXPECT_NE(sa->otherSpy.get(), sb->otherSpy.get());
    EXPECT_EQ(sa->other->layer(), 11);
    EXPECT_FLOAT_EQ(sb->other->transform()->position().y, 1.0f);
    // The child has no x of its own, so 2 comes from where its root was placed.
    EXPECT_FLOAT_EQ(sb->other->transform()->position().x, 2.0f);
    sa->counter = 1;
    EXPECT_EQ(sb->counter, 7);
    EXPECT_EQ(t->root()->GetComponent<Spy>()->counter, 7);
}

TEST(TemplateTest, CreationStepsRunOnceTheWholeCopyExistsInOrder) {
    auto t = MakeTemplate();
    World world;
    Journal().clear();
    GameObject* parent = world.CreateObject("parent");
    GameObject* copy = world.Instantiate(*t, parent->transform());
    // Hierarchy order, parents before children, as a file lists them.
    EXPECT_EQ(Journal(), (std::vector<std::string>{"root.Awake", "root.OnEnable", "child.Awake", "child.OnEnable"}));
    EXPECT_EQ(copy->transform()->parent(), parent->transform());
}

TEST(TemplateTest, CopyUnderAnInactiveParentWaitsForActivation) {
    auto t = MakeTemplate();
    World world;
    GameObject* parent = world.CreateObject("parent");
    parent->SetActive(false);
    Journal().clear();
    world.Instantiate(*t, parent->transform());
    EXPECT_TRUE(Journal().empty());
    parent->SetActive(true);
    // Awake and OnEnable for both root and child make 4.
    EXPECT_EQ(Journal().size(), 4u);
}

}  // namespace
}  // namespace bz::test
