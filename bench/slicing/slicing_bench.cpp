// One cut of a mesh in two (the slicer alone): time and heap allocations per cut. The two
// halves a cut returns are new meshes (a mesh, its lists of positions, normals, uvs, its
// submeshes, per half); everything else a cut needs is the slicer's own, kept between cuts.
#include <benchmark/benchmark.h>

#include "bench/support/heap_counter.h"
#include "engine/slicing/mesh_slicer.h"

namespace bz {
namespace {

void SliceFrames(benchmark::State& state, const Mesh& mesh, const SlicePlane& plane) {
    long long allocs = 0;
    for (auto _ : state) {
        const long long before = bench::HeapAllocations();
        auto result = SliceMesh(mesh, plane);
        allocs += bench::HeapAllocations() - before;
        benchmark::DoNotOptimize(result);
    }
    state.counters["triangles"] = static_cast<double>(mesh.triangleCount());
    state.counters["allocs_per_cut"] =
        benchmark::Counter(static_cast<double>(allocs) / static_cast<double>(state.iterations()));
}

// Sphere of 32 x 32: 1,984 triangles; capsule of 32 around, 14 rings per end: about 2,000.
void BM_SliceSphere2k(benchmark::State& state) {
    auto mesh = Mesh::Sphere(0.5f, 32, 32);
    SliceFrames(state, *mesh, SlicePlane::FromPointNormal({0.05f, 0.02f, 0}, {1, 0.3f, 0.2f}));
}
BENCHMARK(BM_SliceSphere2k)->Unit(benchmark::kMicrosecond);

void BM_SliceCapsule2k(benchmark::State& state) {
    auto mesh = Mesh::Capsule(0.5f, 2.0f, 32, 15);
    SliceFrames(state, *mesh, SlicePlane::FromPointNormal({0, 0.1f, 0}, {0.2f, 1, 0}));
}
BENCHMARK(BM_SliceCapsule2k)->Unit(benchmark::kMicrosecond);

void BM_SliceBox(benchmark::State& state) {
    auto mesh = Mesh::Box();
    SliceFrames(state, *mesh, SlicePlane::FromPointNormal({0, 0, 0}, {1, 0, 0}));
}
BENCHMARK(BM_SliceBox)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace bz

BENCHMARK_MAIN();
