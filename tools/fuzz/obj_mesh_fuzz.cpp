// Feeds arbitrary text to the OBJ reader. A mesh that reads must pass its own consistency
// check (sizes agree, indices in range, whole triangles), hold finite positions and survive
// the work done on loaded meshes (normals, bounds, volume).
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/render/mesh.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    bz::Result<std::shared_ptr<bz::Mesh>> parsed = bz::Mesh::ParseObj(text);
    if (!parsed) {
        if (parsed.error().problem.empty()) __builtin_trap();  // a refusal says why
        return 0;
    }
    const std::shared_ptr<bz::Mesh>& mesh = *parsed;
    if (!mesh->Validate().empty()) __builtin_trap();
    for (const bz::Vec3& p : mesh->positions)
        if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) __builtin_trap();
    mesh->RecalculateNormals();
    mesh->MarkChanged();
    (void)mesh->IsClosed();
    (void)mesh->Volume();
    return 0;
}
