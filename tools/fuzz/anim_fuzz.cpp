// Feeds arbitrary JSON text to the clip and animator-controller readers. Text with "states"
// is read as a controller (its clips are two fixed ones); anything else as a clip. What reads
// is played by an Animator on a small rig for a few frames, so sampling, blending and the
// transform writes run too: none of it may crash or write a non-finite value.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <nlohmann/json.hpp>
#include <string_view>

#include "engine/anim/anim_json.h"
#include "engine/anim/animator.h"
#include "engine/core/reflect.h"
#include "engine/core/world.h"

namespace {

using namespace bz;

std::shared_ptr<AnimationClip> FixedClip(std::string_view name) {
    if (name != "a" && name != "b") return nullptr;
    auto c = std::make_shared<AnimationClip>();
    c->length = name == "a" ? 0.5f : 0.0f;
    c->loop = name == "a";
    c->Track("Body").position = {{0.0f, {0, 0, 0}}, {0.25f, {0, 1, 0}}};
    return c;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    RegisterType<Animator>("Animator");
    // A refused transform write is a finding here: stop at once.
    Transform::SetRefusalReporter([](const std::string&) { __builtin_trap(); });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    nlohmann::json j = nlohmann::json::parse(text.begin(), text.end(), nullptr, false);
    if (j.is_discarded()) return 0;
    auto controller = std::make_shared<AnimatorController>();
    if (j.is_object() && j.contains("states")) {
        if (!LoadAnimatorController(j, *controller, FixedClip).empty()) return 0;
    } else {
        auto clip = std::make_shared<AnimationClip>();
        if (!LoadClip(j, *clip).empty()) return 0;
        for (float t : {-1.0f, 0.0f, 0.1f, 1.0f, 1e6f})
            for (const TransformTrack& track : clip->tracks) {
                Vec3 p = AnimationClip::Sample(track.position, clip->LocalTime(t), Vec3{});
                if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) __builtin_trap();
            }
        controller->AddState("only", clip);
    }
    World world;
    GameObject* rig = world.CreateObject("Rig");
    for (const char* part : {"Body", "Body/Head", "Arm"}) {
        std::string_view path(part);
        size_t slash = path.rfind('/');
        Transform* parent = slash == std::string_view::npos ? rig->transform() : rig->transform()->Find(path.substr(0, slash));
        world.CreateObject(std::string(path.substr(slash == std::string_view::npos ? 0 : slash + 1)), parent);
    }
    Animator* animator = rig->AddComponent<Animator>();
    animator->controller = controller;
    animator->applyRootMotion = true;
    animator->Rebind();
    for (int i = 0; i < 8; ++i) {
        for (const AnimatorParameter& p : controller->parameters) animator->SetBool(p.name, (i & 1) != 0);
        world.Step(i == 4 ? 1.0f / 3.0f : 1.0f / 60.0f);
    }
    return 0;
}
