// Feeds arbitrary text to the reader of the layer collision matrix (assets/physics.json). A
// file that reads gives a symmetric matrix; a file that does not leaves the matrix as it was.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "engine/core/world.h"
#include "engine/physics/physics.h"
#include "scratch_dir.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using bz::Physics;
    std::string_view text(reinterpret_cast<const char*>(data), size);
    bz::World world;  // a fresh matrix, every pair meeting
    Physics::SetLayerCollision(3, 7, false);  // a state a refused file must keep
    std::array<uint32_t, 32> before{};
    for (int a = 0; a < 32; ++a) before[static_cast<size_t>(a)] = Physics::LayerCollisionMask(a);
    std::string problem = Physics::LoadLayerMatrix(fuzz::WriteScratch("physics.json", text).string());
    for (int a = 0; a < 32; ++a) {
        if (!problem.empty() && Physics::LayerCollisionMask(a) != before[static_cast<size_t>(a)]) __builtin_trap();
        for (int b = 0; b < 32; ++b)
            if (Physics::GetLayerCollision(a, b) != Physics::GetLayerCollision(b, a)) __builtin_trap();
    }
    return 0;
}
