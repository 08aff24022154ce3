/*
 * Times SliceMesh on two round meshes of about 2,000 triangles and on a plain box. Each benchmark
 * builds its mesh and plane before the loop, so only the slicing is timed, and the same uncut mesh
 * is the input of each iteration. DoNotOptimize keeps the otherwise unused result from being
 * optimised away.
 */
#include <benchmark/benchmark.h>

#include "engine/slicing/mesh_slicer.h"

namespace bz {
namespace {

// Sphere of 32 x 32: 1,984 triangles; capsule of 32 around, 14 rings per end: about 2,000.
void BM_SliceSphere2k(benchmark::State& state) {
    auto mesh = Mesh::Sphere(0.5f, 32, 32);
    SlicePlane plane = SlicePlane::FromPointNormal({0.05f, 0.02f, 0}, {1, 0.3f, 0.2f});
    for (auto _ : state) benchmark::DoNotOptimize(SliceMesh(*mesh, plane));
    state.counters["triangles"] = static_cast<double>(mesh->triangleCount());
}
BENCHMARK(BM_SliceSphere2k)->Unit(benchmark::kMicrosecond);

void BM_SliceCapsule2k(benchmark::State& state) {
    auto mesh = Mesh::Capsule(0.5f, 2.0f, 32, 15);
    SlicePlane plane = SlicePlane::FromPointNormal({0, 0.1f, 0}, {0.2f, 1, 0});
    for (auto _ : state) benchmark::DoNotOptimize(SliceMesh(*mesh, plane));
    state.counters["triangles"] = static_cast<double>(mesh->triangleCount());
}
BENCHMARK(BM_SliceCapsule2k)->Unit(benchmark::kMicrosecond);

// With so few triangles, the fixed cost of a slice weighs more here than in the two above.
void BM_SliceBox(benchmark::State& state) {
    auto mesh = Mesh::Box();
    SlicePlane plane = SlicePlane::FromPointNormal({0, 0, 0}, {1, 0, 0});
    for (auto _ : state) benchmark::DoNotOptimize(SliceMesh(*mesh, plane));
}
BENCHMARK(BM_SliceBox)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace bz

BENCHMARK_MAIN();
