// An object that blades cut and bombs break (the demolition component).
//
// Cutting works per mesh: every MeshRenderer on the object and its active descendants (a
// body made of several part meshes is cut part by part) is split, and each resulting piece
// becomes a new scene object at the top of the hierarchy with its own mesh (the cut faces
// capped and drawn with innerMaterial; the part's scale baked in, so pieces have unit
// scale), a box collider fitted to the piece in its own frame (the halves of a slice are
// turned so that their x axis is the cut's normal, and their boxes meet at the cut) and a
// rigid body, pushed apart at separationSpeed. The original object is then deactivated. When remains is
// set, no mesh is cut: a copy of that template (a prepared cut-up body) is put exactly
// where the object stood (position, rotation and scale), in its place.
//
// Every cut happens at most once; listeners of onBroken hear of it with the new objects.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/reflect_fwd.h"
#include "engine/core/template.h"
#include "engine/render/material.h"
#include "engine/slicing/mesh_slicer.h"

namespace bz {

class Breakable;

struct BreakEvent {
    Breakable* breakable = nullptr;
    bool demolished = false;          // false: sliced in two
    std::vector<GameObject*> pieces;  // the new objects (or the one copy of remains)
};

class Breakable : public Component {
public:
    std::shared_ptr<Material> innerMaterial;  // faces a cut exposes; none: the mesh's last material
    int fragments = 4;                        // pieces per mesh from Demolish
    bool explosionBreaks = true;              // a bomb in range demolishes it
    bool cutOnContact = true;                 // a blade's contact cuts it; clear: only Cut from code
    std::shared_ptr<Template> remains;        // put in place of the object instead of cut pieces
    float separationSpeed = 1.0f;             // units per second, pieces moving apart
    float pieceDensity = 1.0f;                // mass per cubic unit of a piece's box (at least 0.05)
    // Demolish leaves a part whole whose world bounds are smaller than this in every
    // direction (units; 0: every part is broken): a claw or a pupil in two halves is not
    // seen, but every piece costs the physics.
    float minCutSize = 0.0f;

    // Called after each break, in order of subscription.
    std::vector<std::function<void(const BreakEvent&)>> onBroken;

    void SetInnerMaterial(std::shared_ptr<Material> m) { innerMaterial = std::move(m); }
    bool isBroken() const { return broken_; }

    // Splits every mesh by the plane (world space) into two pieces; false when already
    // broken or the plane misses every mesh (nothing changes then).
    bool Slice(const SlicePlane& worldPlane);
    // Breaks every mesh into `fragments` pieces by repeated cuts (each through the middle of
    // the currently largest piece); pieces fly away from centre (world space).
    bool Demolish(const Vec3& centre);

    // World centre of the box around the object's meshes (its position when it has none).
    Vec3 MeshCentre() const;
    // Distance from a world point to that box (0 inside).
    float DistanceTo(const Vec3& point) const;
    // The objects made by the last break.
    const std::vector<Ref<GameObject>>& pieces() const { return pieces_; }

    static void Reflect(TypeBuilder<Breakable>& t);

private:
    bool PlaceRemains(bool demolished);
    void Finish(BreakEvent& e);

    bool broken_ = false;
    std::vector<Ref<GameObject>> pieces_;
};

}  // namespace bz
