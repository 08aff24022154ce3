#include "engine/nav/nav_mesh.h"

#include <cstring>

#include <DetourNavMeshBuilder.h>
#include <Recast.h>

#include <algorithm>
#include <atomic>
#include <cmath>

#include "engine/nav/detail/detour_mesh.h"

namespace bz {

namespace {

// Atomic, so meshes made on different threads cannot draw the same number. Numbers start at 1.
std::atomic<uint64_t> gNextVersion{1};

// Owns Recast's intermediate results for the length of one bake.
struct BakeScratch {
    rcHeightfield* solid = rcAllocHeightfield();
    rcCompactHeightfield* compact = rcAllocCompactHeightfield();
    rcContourSet* contours = rcAllocContourSet();
    rcPolyMesh* poly = rcAllocPolyMesh();
    rcPolyMeshDetail* detail = rcAllocPolyMeshDetail();
    // Runs on every return from Bake. The mesh does not depend on these objects, because
    // dtCreateNavMeshData copies what it needs into its own buffer.
    ~BakeScratch() {
        rcFreeHeightField(solid);
        rcFreeCompactHeightfield(compact);
        rcFreeContourSet(contours);
        rcFreePolyMesh(poly);
        rcFreePolyMeshDetail(detail);
    }
};

// Bake sets this bit on walkable polygons and the query filter asks for the same bit, so the two
// must agree.
constexpr unsigned short kWalkableFlag = 1;

// Boxes along the world axes become one span per cell they cover (what rasterising their
// triangles would give, without clipping every triangle to every cell). Their tops are flat,
// so walkable.
bool AddAlignedBoxes(rcContext& ctx, const NavGeometry& g, const rcConfig& cfg, rcHeightfield& hf) {
    const float top = cfg.bmax[1] - cfg.bmin[1];
    for (const NavGeometry::AlignedBox& box : g.alignedBoxes()) {
        float lo = box.min.y - cfg.bmin[1], hi = box.max.y - cfg.bmin[1];
        // A box wholly above or below the bake range is dropped; one that crosses an edge is
        // trimmed to it.
        if (hi < 0.0f || lo > top) continue;
        lo = std::max(lo, 0.0f);
        hi = std::min(hi, top);
        int smin = std::clamp(static_cast<int>(std::floor(lo / cfg.ch)), 0, RC_SPAN_MAX_HEIGHT);
        // Rounding outwards, with at least one step, keeps thin boxes from vanishing. With ch =
        // 0.05, heights 0.12 to 0.31 become steps 2 to 7.
        int smax = std::clamp(static_cast<int>(std::ceil(hi / cfg.ch)), smin + 1, RC_SPAN_MAX_HEIGHT);
        // Cells the box overlaps with some area, as triangle clipping counts them.
        int x0 = static_cast<int>(std::floor((box.min.x - cfg.bmin[0]) / cfg.cs));
        // Taking the ceiling minus one leaves out a cell that the box merely touches: with cs =
        // 0.5, x from 1 to 2 covers cells 2 and 3, not 4.
        int x1 = static_cast<int>(std::ceil((box.max.x - cfg.bmin[0]) / cfg.cs)) - 1;
        int z0 = static_cast<int>(std::floor((box.min.z - cfg.bmin[2]) / cfg.cs));
        int z1 = static_cast<int>(std::ceil((box.max.z - cfg.bmin[2]) / cfg.cs)) - 1;
        // A box beside the grid ends up with its first cell after its last, so the loops below do
        // nothing.
        x0 = std::max(x0, 0);
        z0 = std::max(z0, 0);
        x1 = std::min(x1, cfg.width - 1);
        z1 = std::min(z1, cfg.height - 1);
        for (int z = z0; z <= z1; ++z)
            for (int x = x0; x <= x1; ++x)
                if (!rcAddSpan(&ctx, hf, x, z, static_cast<unsigned short>(smin), static_cast<unsigned short>(smax),
                               RC_WALKABLE_AREA, cfg.walkableClimb))
                    return false;
    }
    return true;
}

}  // namespace

NavMesh::NavMesh() : impl_(std::make_unique<Impl>()) {}
NavMesh::~NavMesh() = default;

namespace {

Error BakeError(std::string problem) { return Error{"", "", "", std::move(problem)}; }

// The settings and the box, checked before Recast sees them; the problem, empty when usable.
std::string CheckBakeInput(const NavGeometry& geometry, const Vec3& boundsMin, const Vec3& boundsMax,
                           const NavBakeSettings& s) {
    if (!(s.voxelSize > 0.0f) || !(s.agentHeight > 0.0f) || s.agentRadius < 0.0f || s.maxClimb < 0.0f)
        return "agent settings must be positive";
    if (!(boundsMax.x > boundsMin.x && boundsMax.y > boundsMin.y && boundsMax.z > boundsMin.z))
        return "the bake box has no volume";
    if (geometry.empty()) return "no geometry in the bake box";
    return {};
}

// Recast's configuration for the agent and the box: cells, heights and region sizes.
rcConfig MakeConfig(const Vec3& boundsMin, const Vec3& boundsMax, const NavBakeSettings& s) {
    rcConfig cfg{};
    cfg.cs = s.voxelSize;
    // Heights are rounded up to a whole cell, so agents stand up to one cell above the ground.
    cfg.ch = std::clamp(s.voxelSize * 0.5f, 0.01f, 0.05f);
    cfg.walkableSlopeAngle = std::clamp(s.maxSlope, 0.0f, 89.0f);
    cfg.walkableHeight = std::max(3, static_cast<int>(std::ceil(s.agentHeight / cfg.ch)));
    cfg.walkableClimb = static_cast<int>(std::floor(s.maxClimb / cfg.ch));
    cfg.walkableRadius = static_cast<int>(std::ceil(s.agentRadius / cfg.cs));
    cfg.maxEdgeLen = static_cast<int>(12.0f / cfg.cs);
    cfg.maxSimplificationError = 1.3f;
    cfg.minRegionArea = 8 * 8;
    cfg.mergeRegionArea = 20 * 20;
    cfg.maxVertsPerPoly = 6;
    cfg.detailSampleDist = cfg.cs * 6.0f;
    cfg.detailSampleMaxError = cfg.ch;
    cfg.bmin[0] = boundsMin.x;
    cfg.bmin[1] = boundsMin.y;
    cfg.bmin[2] = boundsMin.z;
    cfg.bmax[0] = boundsMax.x;
    cfg.bmax[1] = boundsMax.y;
    cfg.bmax[2] = boundsMax.z;
    rcCalcGridSize(cfg.bmin, cfg.bmax, cfg.cs, &cfg.width, &cfg.height);
    return cfg;
}

// Rasterises the geometry into b.solid and filters what agents cannot stand on.
std::string Rasterise(rcContext& ctx, const NavGeometry& geometry, const rcConfig& cfg, BakeScratch& b) {
    const float* verts = geometry.vertices().data();
    const int* tris = geometry.indices().data();
    const int nv = geometry.vertexCount(), nt = geometry.triangleCount();
    if (!rcCreateHeightfield(&ctx, *b.solid, cfg.width, cfg.height, cfg.bmin, cfg.bmax, cfg.cs, cfg.ch))
        return "out of memory for the heightfield";
    std::vector<unsigned char> areas(static_cast<size_t>(nt), 0);
    rcMarkWalkableTriangles(&ctx, cfg.walkableSlopeAngle, verts, nv, tris, nt, areas.data());
    if (nt > 0 && !rcRasterizeTriangles(&ctx, verts, nv, tris, areas.data(), nt, *b.solid, cfg.walkableClimb))
        return "could not rasterise the geometry";
    if (!AddAlignedBoxes(ctx, geometry, cfg, *b.solid)) return "could not rasterise the geometry";
    rcFilterLowHangingWalkableObstacles(&ctx, cfg.walkableClimb, *b.solid);
    rcFilterLedgeSpans(&ctx, cfg.walkableHeight, cfg.walkableClimb, *b.solid);
    rcFilterWalkableLowHeightSpans(&ctx, cfg.walkableHeight, *b.solid);
    return {};
}

// From b.solid to the polygons and their detail meshes, flagged walkable.
std::string BuildPolygons(rcContext& ctx, const rcConfig& cfg, BakeScratch& b) {
    if (!rcBuildCompactHeightfield(&ctx, cfg.walkableHeight, cfg.walkableClimb, *b.solid, *b.compact) ||
        !rcErodeWalkableArea(&ctx, cfg.walkableRadius, *b.compact) ||
        // Monotone partitioning is several times faster than watershed, so an arena laid
        // during play bakes within a frame or two; its long thin polygons cost the paths
        // nothing once the agents' corridors are straightened.
        !rcBuildRegionsMonotone(&ctx, *b.compact, 0, cfg.minRegionArea, cfg.mergeRegionArea) ||
        !rcBuildContours(&ctx, *b.compact, cfg.maxSimplificationError, cfg.maxEdgeLen, *b.contours) ||
        !rcBuildPolyMesh(&ctx, *b.contours, cfg.maxVertsPerPoly, *b.poly) ||
        !rcBuildPolyMeshDetail(&ctx, *b.poly, *b.compact, cfg.detailSampleDist, cfg.detailSampleMaxError, *b.detail))
        return "the bake failed (out of memory or too detailed)";
    if (b.poly->npolys == 0) return "nothing in the bake box is walkable";
    for (int i = 0; i < b.poly->npolys; ++i) b.poly->flags[i] = b.poly->areas[i] == RC_WALKABLE_AREA ? kWalkableFlag : 0;
    return {};
}

// Detour's tile data for the polygons; null when they do not fit in one tile.
unsigned char* CreateTileData(const rcConfig& cfg, const NavBakeSettings& s, const BakeScratch& b, int& dataSize) {
    dtNavMeshCreateParams p{};
    p.verts = b.poly->verts;
    p.vertCount = b.poly->nverts;
    p.polys = b.poly->polys;
    p.polyAreas = b.poly->areas;
    p.polyFlags = b.poly->flags;
    p.polyCount = b.poly->npolys;
    p.nvp = b.poly->nvp;
    p.detailMeshes = b.detail->meshes;
    p.detailVerts = b.detail->verts;
    p.detailVertsCount = b.detail->nverts;
    p.detailTris = b.detail->tris;
    p.detailTriCount = b.detail->ntris;
    p.walkableHeight = s.agentHeight;
    p.walkableRadius = s.agentRadius;
    p.walkableClimb = s.maxClimb;
    rcVcopy(p.bmin, b.poly->bmin);
    rcVcopy(p.bmax, b.poly->bmax);
    p.cs = cfg.cs;
    p.ch = cfg.ch;
    p.buildBvTree = true;
    unsigned char* data = nullptr;
    dataSize = 0;
    if (!dtCreateNavMeshData(&p, &data, &dataSize)) return nullptr;
    return data;
}

// Detour's mesh and its queries over the tile data, which the mesh takes (and frees).
std::string SetUpMesh(NavMesh::Impl& impl, unsigned char* data, int dataSize) {
    impl.mesh = dtAllocNavMesh();
    if (!impl.mesh || dtStatusFailed(impl.mesh->init(data, dataSize, DT_TILE_FREE_DATA))) {
        dtFree(data);  // a mesh that failed to set up never took the data
        return "could not set up the navigation mesh";
    }
    impl.query = dtAllocNavMeshQuery();
    if (!impl.query || dtStatusFailed(impl.query->init(impl.mesh, 2048))) return "could not set up the mesh queries";
    impl.filter.setIncludeFlags(kWalkableFlag);
    impl.filter.setExcludeFlags(0);
    return {};
}

}  // namespace

Result<std::shared_ptr<NavMesh>> NavMesh::Bake(const NavGeometry& geometry, const Vec3& boundsMin,
                                               const Vec3& boundsMax, const NavBakeSettings& s) {
    if (std::string p = CheckBakeInput(geometry, boundsMin, boundsMax, s); !p.empty()) return BakeError(p);
    const rcConfig cfg = MakeConfig(boundsMin, boundsMax, s);
    if (static_cast<long long>(cfg.width) * cfg.height > 4096LL * 4096LL ||
        (boundsMax.y - boundsMin.y) / cfg.ch > static_cast<float>(RC_SPAN_MAX_HEIGHT))
        return BakeError("the bake box is too large for the voxel size");

    rcContext ctx(false);
    BakeScratch b;
    if (std::string p = Rasterise(ctx, geometry, cfg, b); !p.empty()) return BakeError(p);
    if (std::string p = BuildPolygons(ctx, cfg, b); !p.empty()) return BakeError(p);
    int dataSize = 0;
    unsigned char* data = CreateTileData(cfg, s, b, dataSize);
    if (!data) return BakeError("the walkable surface is too large for one mesh");

    std::shared_ptr<NavMesh> out(new NavMesh());
    if (std::string p = SetUpMesh(out->impl(), data, dataSize); !p.empty()) return BakeError(p);
    out->settings_ = s;
    out->version_ = gNextVersion++;
    return out;
}

std::shared_ptr<NavMesh> NavMesh::Translated(const Vec3& offset) const {
    const dtNavMesh* src = impl_->mesh;
    const dtMeshTile* tile = src ? src->getTile(0) : nullptr;
    if (!tile || !tile->header || !tile->data) return nullptr;
    // The copy comes from Detour's allocator because the new mesh will release it with dtFree.
    auto* data = static_cast<unsigned char*>(dtAlloc(tile->dataSize, DT_ALLOC_PERM));
    if (!data) return nullptr;
    std::memcpy(data, tile->data, static_cast<size_t>(tile->dataSize));
    // The header's box sets the mesh's origin when it is set up; the bounding-volume tree
    // is kept relative to that box, so it needs no change.
    auto* header = reinterpret_cast<dtMeshHeader*>(data);
    // The box must move before init, which reads the origin from it; the vertices follow
    // afterwards, through the tile's pointers into this same copy. Only tile 0 is handled, the one
    // Bake creates.
    const float d[3] = {offset.x, offset.y, offset.z};
    for (int k = 0; k < 3; ++k) {
        header->bmin[k] += d[k];
        header->bmax[k] += d[k];
    }
    std::shared_ptr<NavMesh> out(new NavMesh());
    Impl& impl = *out->impl_;
    impl.mesh = dtAllocNavMesh();
    if (!impl.mesh || dtStatusFailed(impl.mesh->init(data, tile->dataSize, DT_TILE_FREE_DATA))) {
        dtFree(data);
        return nullptr;
    }
    const dtMeshTile* moved = static_cast<const dtNavMesh*>(impl.mesh)->getTile(0);
    // Coordinates are packed x, y, z, so i % 3 picks the matching part of the offset. Detail
    // vertices are stored apart and need the same shift, or heights would be read from the old
    // place.
    for (int i = 0; i < moved->header->vertCount * 3; ++i) moved->verts[i] += d[i % 3];
    for (int i = 0; i < moved->header->detailVertCount * 3; ++i) moved->detailVerts[i] += d[i % 3];
    impl.query = dtAllocNavMeshQuery();
    if (!impl.query || dtStatusFailed(impl.query->init(impl.mesh, 2048))) return nullptr;
    impl.filter = impl_->filter;
    out->settings_ = settings_;
    out->version_ = gNextVersion++;
    return out;
}

bool NavMesh::SamplePosition(const Vec3& point, float maxDistance, Vec3& hit) const {
    const float centre[3] = {point.x, point.y, point.z};
    // These are half sizes along each axis, so the search covers a box rather than a sphere.
    const float extents[3] = {maxDistance, maxDistance, maxDistance};
    dtPolyRef ref = 0;
    float nearest[3];
    // Finding no polygon still counts as success in Detour and is shown by a zero ref, so both are
    // tested. On failure hit is left untouched.
    if (dtStatusFailed(impl_->query->findNearestPoly(centre, extents, &impl_->filter, &ref, nearest)) || !ref)
        return false;
    hit = {nearest[0], nearest[1], nearest[2]};
    return true;
}

int NavMesh::polygonCount() const {
    const dtNavMesh* m = impl_->mesh;
    int count = 0;
    for (int i = 0; i < m->getMaxTiles(); ++i) {
        const dtMeshTile* tile = m->getTile(i);
        // A tile slot without a header is empty.
        if (tile && tile->header) count += tile->header->polyCount;
    }
    return count;
}

}  // namespace bz
