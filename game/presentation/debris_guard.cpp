/*
 * Watches loose scenery and switches off whatever drifts too near the camera or its line to the
 * runner. Track puts weak references into pieces_. LateUpdate drops the dead ones, boxes each
 * active piece with DrawnBounds, then either hides and counts it or feeds its ScreenShare into
 * worstShare_. The run summary reads both figures through a provider that lives from Awake to
 * OnDestroy. Distances are measured from this object's own transform while the share uses the main
 * camera, so the two agree only while the component sits on that camera.
 */
#include "game/presentation/debris_guard.h"

#include <algorithm>

#include "engine/core/time.h"
#include "engine/core/world.h"
#include "engine/services/run_summary.h"
#include "engine/render/mesh_renderer.h"

namespace game {

namespace {

// Distance from p to the segment a..b.
float SegmentDistance(const bz::Vec3& p, const bz::Vec3& a, const bz::Vec3& b) {
    const bz::Vec3 ab = b - a;
    const float len2 = bz::Dot(ab, ab);
    // Clamping t keeps the closest point on the segment: with a at z 0, b at z 10 and p at z 15, t
    // is 1.5, cut to 1, so b is measured. A zero-length segment would divide by zero and so counts
    // as the point a.
    const float t = len2 > 0.0f ? std::clamp(bz::Dot(p - a, ab) / len2, 0.0f, 1.0f) : 0.0f;
    return bz::Distance(p, a + ab * t);
}

}  // namespace

void DebrisGuard::Reflect(bz::TypeBuilder<DebrisGuard>& t) {
    t.Base<bz::Component>()
        .Field("clearRadius", &DebrisGuard::clearRadius, bz::Range(0, 20, "units"))
        .Field("nearRadius", &DebrisGuard::nearRadius, bz::Range(0, 50, "units"))
        .Field("runner", &DebrisGuard::runner);
}

namespace {
constexpr const char* kSummaryName = "debrisGuard";
}  // namespace

void DebrisGuard::Awake() {
    MonoSingleton<DebrisGuard>::Awake();
    bz::RunSummary::AddProvider(kSummaryName, [this](nlohmann::json& summary) {
        summary["debrisWorstShare"] = worstShare_;
        summary["debrisRemoved"] = removed_;
    });
}

void DebrisGuard::OnDestroy() {
    // The provider holds a raw this, so it must be gone before the guard is.
    bz::RunSummary::RemoveProvider(kSummaryName);
}

float DebrisGuard::ScreenShare(const bz::Camera& cam, const bz::Bounds& b, int w, int h) {
    const bz::Vec3 eye = cam.transform()->position();
    const bz::Vec3 lo = b.min(), hi = b.max();
    // The eye clamped into the box is the box's closest point to it; the two are equal only when
    // the eye is inside or on the surface.
    const bz::Vec3 nearest{std::clamp(eye.x, lo.x, hi.x), std::clamp(eye.y, lo.y, hi.y), std::clamp(eye.z, lo.z, hi.z)};
    if (nearest == eye) return 1.0f;
    // The rectangle starts inside out, so if no corner lies in front of the camera x1 stays below
    // x0 and the share comes out as 0.
    float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
    bool behind = false;
    for (int i = 0; i < 8; ++i) {
        // The three low bits of i choose the corner: i = 5 takes hi.x, lo.y, hi.z.
        const bz::Vec3 c{(i & 1) ? hi.x : lo.x, (i & 2) ? hi.y : lo.y, (i & 4) ? hi.z : lo.z};
        const bz::Vec3 s = cam.WorldToScreenPoint(c, w, h);
        if (s.z <= cam.nearClip) {
            behind = true;
            continue;
        }
        x0 = std::min(x0, s.x), y0 = std::min(y0, s.y), x1 = std::max(x1, s.x), y1 = std::max(y1, s.y);
    }
    // A box that reaches behind the camera close by fills the view.
    if (behind && bz::Distance(nearest, eye) < 3.0f) return 1.0f;
    if (x1 < x0 || w <= 0 || h <= 0) return 0.0f;
    // Only the part on screen counts: x from -100 to 300 and y from 100 to 350 on a 1000 x 500
    // screen give 300 * 250 / 500000 = 0.15.
    const float cw = std::max(0.0f, std::min(x1, static_cast<float>(w)) - std::max(x0, 0.0f));
    const float ch = std::max(0.0f, std::min(y1, static_cast<float>(h)) - std::max(y0, 0.0f));
    return cw * ch / (static_cast<float>(w) * static_cast<float>(h));
}

void DebrisGuard::Init() {
    persistOnSceneLoad = false;
    MonoSingleton<DebrisGuard>::Init();
}

void DebrisGuard::Track(bz::GameObject* piece) {
    bz::World* w = bz::World::current();
    DebrisGuard* guard = w ? w->FindObjectOfType<DebrisGuard>() : nullptr;
    if (guard && piece) guard->pieces_.push_back(piece);
}

std::vector<bz::GameObject*> DebrisGuard::Tracked() const {
    std::vector<bz::GameObject*> out;
    for (const auto& p : pieces_)
        if (bz::GameObject* go = p.get()) out.push_back(go);
    return out;
}

bool DebrisGuard::DrawnBounds(bz::GameObject* piece, bz::Bounds& out) {
    std::vector<bz::MeshRenderer*> parts;
    piece->GetComponentsInChildren(parts);
    bool any = false;
    for (const bz::MeshRenderer* r : parts) {
        if (!r->gameObject()->activeInHierarchy()) continue;
        const bz::Bounds b = r->worldBounds();
        if (!any) {
            // The first active renderer replaces whatever out held, so the caller's default box
            // never widens the result. If none is active, out is left untouched.
            out = b;
            any = true;
        } else {
            out.Encapsulate(b.min());
            out.Encapsulate(b.max());
        }
    }
    return any;
}

void DebrisGuard::LateUpdate() {
    // Dead references go before the runner check, so the list shrinks even while there is no
    // runner.
    std::erase_if(pieces_, [](const bz::Ref<bz::GameObject>& p) { return !p; });
    const bz::Transform* target = runner.get();
    if (!target) return;
    const bz::Vec3 eye = transform()->position();
    // The runner's middle, not its feet: the line the player looks along.
    const bz::Vec3 body = target->position() + bz::Vec3{0.0f, 1.0f, 0.0f};
    const bz::Camera* cam = bz::Camera::main();
    for (const auto& p : pieces_) {
        bz::GameObject* piece = p.get();
        if (!piece || !piece->activeInHierarchy()) continue;
        bz::Bounds box;
        if (!DrawnBounds(piece, box)) continue;
        // The extents' length stands in for the piece's radius. With size 0.5 and the default
        // radii, a piece goes when its centre is within 4.5 of the camera or 1.7 of the line.
        const float size = box.extents.Length();
        if (bz::Distance(box.center, eye) < nearRadius + size ||
            SegmentDistance(box.center, eye, body) < clearRadius + size) {
            // The piece is hidden, not destroyed, so it stays in pieces_; the active check above
            // passes over it from then on.
            piece->SetActive(false);
            ++removed_;
            continue;
        }
        // Only pieces left visible are measured, so one removed this frame does not raise the
        // worst share.
        if (cam && bz::Screen::width() > 0)
            worstShare_ = std::max(worstShare_, ScreenShare(*cam, box, bz::Screen::width(), bz::Screen::height()));
    }
}

}  // namespace game
