/*
 * Turns one object into several loose bodies. Slice and Demolish both refuse an object that is
 * already broken or has no world, and both hand over to PlaceRemains when a template is set.
 * Otherwise each usable renderer's mesh goes through SliceMesh, once for Slice and repeatedly for
 * Demolish, and MakePiece rewrites the resulting meshes in place and wraps them in new objects.
 * Every successful path ends in Finish, which marks the component broken and deactivates the
 * object before it tells the listeners. An attempt that fails earlier leaves the object whole and
 * free to be tried again.
 */
#include "engine/slicing/breakable.h"

#include <algorithm>
#include <cmath>
#include <random>

#include "engine/core/game_object.h"
#include "engine/core/reflect.h"
#include "engine/core/transform.h"
#include "engine/core/world.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigidbody.h"
#include "engine/render/mesh_renderer.h"

namespace bz {

namespace {

// Leaves only enabled renderers with a non-empty mesh, so callers can dereference r->mesh without
// a check of their own.
void CollectRenderers(GameObject& root, std::vector<MeshRenderer*>& out) {
    out.clear();
    root.GetComponentsInChildren<MeshRenderer>(out);
    std::erase_if(out, [](MeshRenderer* r) { return !r->enabled() || !r->mesh || r->mesh->positions.empty(); });
}

// A piece's material slots: the renderer's own, the last one repeated up to the cap slot,
// which gets the inner material (no cap: the renderer's own as they are).
std::vector<std::shared_ptr<Material>> PieceMaterials(MeshRenderer& r, int capSubmesh,
                                                      const std::shared_ptr<Material>& inner) {
    const auto& own = r.materials();
    if (capSubmesh < 0) return own;
    std::vector<std::shared_ptr<Material>> slots;
    if (own.empty() && !inner) return slots;
    // Slot i serves submesh i, so slots must be filled right up to the cap. With own materials A
    // and B and capSubmesh 3 the result is A, B, B, inner.
    for (int i = 0; i < capSubmesh; ++i)
        slots.push_back(own.empty() ? inner : own[std::min(static_cast<size_t>(i), own.size() - 1)]);
    slots.push_back(inner ? inner : own.back());
    return slots;
}

// Cut directions for demolition: fixed pseudo-random unit vectors, so that a demolition
// is the same every time and leaves the game's shared random sequence alone.
Vec3 CutNormal(int i) {
    // Draws points in a cube and keeps those inside the unit ball, since normalizing points from
    // the cube's corners too would favour diagonal directions. Very short vectors are drawn again
    // as well. Seeding from i alone makes each direction independent of earlier calls; after 16
    // misses the x axis serves.
    std::minstd_rand gen(static_cast<uint32_t>(7919 + i * 104729));
    std::uniform_real_distribution<float> u(-1.0f, 1.0f);
    for (int tries = 0; tries < 16; ++tries) {
        Vec3 v{u(gen), u(gen), u(gen)};
        float l = v.Length();
        if (l > 0.2f && l <= 1.0f) return v / l;
    }
    return Vec3::Right();
}

float BoxVolume(const Bounds& b) {
    Vec3 s = b.size();
    return s.x * s.y * s.z;
}

}  // namespace

void Breakable::Reflect(TypeBuilder<Breakable>& t) {
    t.Base<Component>()
        .Field("innerMaterial", &Breakable::innerMaterial)
        .Field("fragments", &Breakable::fragments, Range(1, 64))
        .Field("explosionBreaks", &Breakable::explosionBreaks)
        .Field("cutOnContact", &Breakable::cutOnContact)
        .Field("remains", &Breakable::remains)
        .Field("separationSpeed", &Breakable::separationSpeed, Range(0, 50, "units/s"))
        .Field("pieceDensity", &Breakable::pieceDensity, Range(0.05, 1000))
        .Field("minCutSize", &Breakable::minCutSize, Range(0, 100, "units"));
}

Vec3 Breakable::MeshCentre() const {
    std::vector<MeshRenderer*> renderers;
    CollectRenderers(*gameObject(), renderers);
    if (renderers.empty()) return transform()->position();
    Bounds b = renderers[0]->worldBounds();
    for (size_t i = 1; i < renderers.size(); ++i) {
        Bounds o = renderers[i]->worldBounds();
        b.Encapsulate(o.min());
        b.Encapsulate(o.max());
    }
    return b.center;
}

// Clamping the point to the box on each axis gives the box's nearest point. For a box from 0 to 2
// on x and a point at x = 5 level with it, that is x = 2, so the distance is 3; a point inside
// clamps to itself and gives 0.
float Breakable::DistanceTo(const Vec3& point) const {
    std::vector<MeshRenderer*> renderers;
    CollectRenderers(*gameObject(), renderers);
    if (renderers.empty()) return Distance(point, transform()->position());
    Bounds b = renderers[0]->worldBounds();
    for (size_t i = 1; i < renderers.size(); ++i) {
        Bounds o = renderers[i]->worldBounds();
        b.Encapsulate(o.min());
        b.Encapsulate(o.max());
    }
    Vec3 lo = b.min(), hi = b.max();
    Vec3 closest{std::clamp(point.x, lo.x, hi.x), std::clamp(point.y, lo.y, hi.y), std::clamp(point.z, lo.z, hi.z)};
    return Distance(point, closest);
}

namespace {

// A new top-level object showing one piece (given in the renderer's mesh units), turned
// to `rotation` and moving at velocity `away`. The renderer's scale is baked into the
// piece, so the piece has unit scale and its box collider fits it in its own frame: with a
// rotation that lines an axis up with the cut, the boxes of two halves meet at the cut
// instead of overlapping (which would make the physics throw them apart).
GameObject* MakePiece(World& world, const GameObject& original, MeshRenderer& r, std::shared_ptr<Mesh> piece,
                      int capSubmesh, const Breakable& b, const Vec3& away, const Quat& rotation) {
    Transform* tr = r.transform();
    Vec3 s = tr->lossyScale();
    // The normals are divided by the scale below, so a factor near zero is raised to 1e-6 with its
    // sign kept.
    for (float* c : {&s.x, &s.y, &s.z})
        if (std::fabs(*c) < 1e-6f) *c = *c < 0.0f ? -1e-6f : 1e-6f;
    // Takes a vertex from the renderer's rotated frame to the piece's. Placing the object with
    // `rotation` later undoes the difference, so the piece appears exactly where it was in the
    // original.
    Quat toPiece = rotation.Inverse() * tr->rotation();
    for (Vec3& p : piece->positions) p = toPiece * Scale(s, p);
    // Normals take the inverse scale, or they would no longer stand at right angles to a surface
    // that is stretched unevenly.
    for (Vec3& n : piece->normals) n = (toPiece * Vec3{n.x / s.x, n.y / s.y, n.z / s.z}).Normalized();
    // An odd number of negative factors mirrors the mesh and turns its triangles inside out;
    // swapping two corners of each restores their facing.
    if (s.x * s.y * s.z < 0.0f)
        for (auto& sub : piece->submeshes)
            for (size_t i = 0; i + 2 < sub.size(); i += 3) std::swap(sub[i + 1], sub[i + 2]);
    piece->MarkChanged();
    // Centre the piece on its own origin, so its body turns about its middle.
    Vec3 mid = piece->bounds().center;
    for (Vec3& p : piece->positions) p -= mid;
    piece->MarkChanged();

    GameObject* go = world.CreateObject(original.name() + " piece");
    // Stays inactive until mesh, box and mass are set, so no half-built piece takes part in the
    // scene. The velocity follows activation.
    go->SetActive(false);
    go->SetLayer(original.layer());
    go->SetTag(original.tag());
    go->transform()->SetPositionAndRotation(tr->position() + rotation * mid, rotation);

    auto* mr = go->AddComponent<MeshRenderer>();
    mr->castShadows = r.castShadows;
    mr->receiveShadows = r.receiveShadows;
    mr->SetMaterials(PieceMaterials(r, capSubmesh, b.innerMaterial));
    Vec3 size = piece->bounds().size();
    mr->mesh = std::move(piece);
    auto* box = go->AddComponent<BoxCollider>();
    // A flat piece still gets a box with some thickness, and so a volume to take the mass from. A
    // 2 x 1 x 0.5 box at density 3 weighs 3; tiny pieces weigh at least 0.05.
    box->size = {std::max(size.x, 1e-3f), std::max(size.y, 1e-3f), std::max(size.z, 1e-3f)};
    auto* body = go->AddComponent<Rigidbody>();
    body->mass = std::max(0.05f, b.pieceDensity * box->size.x * box->size.y * box->size.z);

    go->SetActive(true);
    body->SetVelocity(away * b.separationSpeed);
    return go;
}

}  // namespace

// Callers have already checked the world and remains. If no copy can be made, nothing has changed
// yet and the object stays unbroken.
bool Breakable::PlaceRemains(bool demolished) {
    World* w = world();
    Transform* tr = transform();
    GameObject* copy = w->Instantiate(*remains, tr->position(), tr->rotation());
    if (!copy) return false;
    copy->transform()->SetLocalScale(tr->lossyScale());
    BreakEvent e;
    e.breakable = this;
    e.demolished = demolished;
    e.pieces.push_back(copy);
    Finish(e);
    return true;
}

// broken_ is set before any listener runs, so a listener that calls Slice or Demolish on this
// object gets false instead of a second break. Listeners also find the original already inactive
// and pieces() filled. The list is copied because they may subscribe or unsubscribe while it is
// walked.
void Breakable::Finish(BreakEvent& e) {
    broken_ = true;
    pieces_.assign(e.pieces.begin(), e.pieces.end());
    gameObject()->SetActive(false);
    auto listeners = onBroken;
    for (auto& f : listeners)
        if (f) f(e);
}

bool Breakable::Slice(const SlicePlane& worldPlaneIn) {
    World* w = world();
    if (broken_ || !w) return false;
    // With remains set the plane is not consulted: the template replaces the object wherever the
    // blade passed.
    if (remains) return PlaceRemains(false);
    Vec3 n = worldPlaneIn.normal.Normalized();
    if (n.SqrLength() == 0.0f) return false;
    // The distance shrinks with the normal so that the plane stays put: normal (0, 2, 0) with
    // distance 6 becomes (0, 1, 0) with 3.
    float d = worldPlaneIn.distance / worldPlaneIn.normal.Length();

    std::vector<MeshRenderer*> renderers;
    CollectRenderers(*gameObject(), renderers);
    struct Cut {
        MeshRenderer* renderer;
        std::optional<SliceResult> result;
    };
    // All meshes are cut before any object is created, so a plane that misses everything can still
    // return without a trace.
    std::vector<Cut> cuts;
    bool anyCut = false;
    for (MeshRenderer* r : renderers) {
        Transform* tr = r->transform();
        // The plane in the mesh's own units: normal by the transposed linear map.
        Vec3 ln = Scale(tr->lossyScale(), tr->rotation().Inverse() * n);
        // Example: a mesh at height 5 with scale 2 and no rotation, cut by the plane y = 7, gets
        // normal (0, 2, 0) and distance 7 - 5 = 2. That is y = 1 in mesh units, which lands at 5 +
        // 2 * 1 = 7.
        SlicePlane local{ln, d - Dot(n, tr->position())};
        cuts.push_back({r, SliceMesh(*r->mesh, local)});
        anyCut |= cuts.back().result.has_value();
    }
    if (!anyCut) return false;

    BreakEvent e;
    e.breakable = this;
    for (Cut& c : cuts) {
        Quat turned = c.renderer->transform()->rotation();
        if (c.result) {
            // The halves' own x axis runs along the cut's normal.
            turned = (Quat::FromToRotation(turned * Vec3::Right(), n) * turned).Normalized();
            // Each half takes half a unit along the normal, so the two part at separationSpeed
            // relative to each other.
            e.pieces.push_back(MakePiece(*w, *gameObject(), *c.renderer, c.result->positive, c.result->capSubmesh, *this,
                                         n * 0.5f, turned));
            e.pieces.push_back(MakePiece(*w, *gameObject(), *c.renderer, c.result->negative, c.result->capSubmesh, *this,
                                         n * -0.5f, turned));
        } else {
            // A part the plane missed falls whole, with the part on whose side it lies.
            float side = Dot(n, c.renderer->worldBounds().center) - d >= 0.0f ? 0.5f : -0.5f;
            // The mesh is copied because MakePiece edits positions and normals in place, and the
            // renderer's mesh must stay as it is.
            e.pieces.push_back(MakePiece(*w, *gameObject(), *c.renderer, std::make_shared<Mesh>(*c.renderer->mesh), -1,
                                         *this, n * side, turned));
        }
    }
    Finish(e);
    return true;
}

bool Breakable::Demolish(const Vec3& centre) {
    World* w = world();
    if (broken_ || !w) return false;
    if (remains) return PlaceRemains(true);
    std::vector<MeshRenderer*> renderers;
    CollectRenderers(*gameObject(), renderers);
    if (renderers.empty()) return false;

    BreakEvent e;
    e.breakable = this;
    e.demolished = true;
    const int wanted = std::max(1, fragments);
    for (MeshRenderer* r : renderers) {
        std::vector<std::shared_ptr<Mesh>> parts{r->mesh};
        int capSubmesh = -1;
        int cut = 0;
        const Vec3 extent = r->worldBounds().size();
        // The largest side decides, so a long thin part is still broken. With minCutSize 0 the
        // test never holds.
        const bool whole = std::max({extent.x, extent.y, extent.z}) < minCutSize;
        // Each cut replaces one part by two, so 4 fragments take three cuts. Choosing the part
        // with the largest box keeps the pieces similar in size.
        while (!whole && static_cast<int>(parts.size()) < wanted) {
            size_t largest = 0;
            for (size_t i = 1; i < parts.size(); ++i)
                if (BoxVolume(parts[i]->bounds()) > BoxVolume(parts[largest]->bounds())) largest = i;
            const Mesh& part = *parts[largest];
            std::optional<SliceResult> res;
            // cut advances on failures too, so each retry tries another direction. After eight
            // misses the mesh keeps the parts it has so far.
            for (int attempt = 0; attempt < 8 && !res; ++attempt) {
                SliceOptions opts;
                // Handing on the previous cut's cap submesh keeps later caps in the same slot, as
                // one index serves all parts of this mesh in MakePiece.
                opts.capSubmesh = capSubmesh;
                res = SliceMesh(part, SlicePlane::FromPointNormal(part.bounds().center, CutNormal(cut++)), opts);
            }
            if (!res) break;
            capSubmesh = res->capSubmesh;
            parts[largest] = res->positive;
            parts.push_back(res->negative);
        }
        // Still uncut, parts[0] is the renderer's own mesh and needs a copy before MakePiece
        // rewrites it.
        if (parts.size() == 1) parts[0] = std::make_shared<Mesh>(*r->mesh);
        Transform* tr = r->transform();
        for (auto& part : parts) {
            Vec3 away = tr->TransformPoint(part->bounds().center) - centre;
            // A part whose middle lies within about 1e-4 of the centre has no usable direction and
            // goes up.
            away = away.SqrLength() > 1e-8f ? away.Normalized() : Vec3::Up();
            e.pieces.push_back(MakePiece(*w, *gameObject(), *r, part, capSubmesh, *this, away, tr->rotation()));
        }
    }
    Finish(e);
    return true;
}

}  // namespace bz
