// The saw's use of a spline: teeth sampled along it every frame, and nodes written every
// frame of a length animation.
#include <benchmark/benchmark.h>

#include <vector>

#include "bench/support/heap_counter.h"
#include "engine/spline/spline.h"

namespace bz {
namespace {

// A saw-like loop: down one side of a bar, round the tip, back up the other side.
void MakeSaw(Spline& s, float length) {
    s.SetNodes({SplineNode{{0, 0, 0.1f}, {0, -0.5f, 0.1f}},
                SplineNode{{0, -length, 0.1f}, {0, -length - 0.5f, 0.1f}},
                SplineNode{{0, -length - 0.3f, 0}, {0, -length - 0.3f, -0.2f}},
                SplineNode{{0, -length, -0.1f}, {0, -length + 0.5f, -0.1f}},
                SplineNode{{0, 0, -0.1f}, {0, 0.5f, -0.1f}}});
}

void BM_SampleAtDistance(benchmark::State& state) {
    Spline s;
    MakeSaw(s, 4.0f);
    float len = s.length();
    float d = 0.0f;
    for (auto _ : state) {
        auto sample = s.GetSampleAtDistance(d);
        benchmark::DoNotOptimize(sample);
        d += 0.37f;
        if (d > len) d -= len;
    }
}
BENCHMARK(BM_SampleAtDistance);

// What a tooth reads every frame: location and rotation from the curves' pose tables.
void BM_PoseAtDistance(benchmark::State& state) {
    Spline s;
    MakeSaw(s, 4.0f);
    float len = s.length();
    float d = 0.0f;
    Vec3 location;
    Quat rotation;
    for (auto _ : state) {
        benchmark::DoNotOptimize(s.GetPoseAtDistance(d, location, rotation));
        benchmark::DoNotOptimize(location);
        benchmark::DoNotOptimize(rotation);
        d += 0.37f;
        if (d > len) d -= len;
    }
}
BENCHMARK(BM_PoseAtDistance);

// One frame of a length animation: every node after the first written, which re-lengths
// the curves next to each, then the teeth re-laid at spacing 0.25 (about 40 samples).
void BM_SawFrame(benchmark::State& state) {
    Spline s;
    MakeSaw(s, 0.0f);
    const std::vector<SplineNode> rest = s.nodes();
    int changes = 0, samples = 0;
    Subscription sub = s.curveChanged.Subscribe([&](CubicBezierCurve&) { ++changes; });
    float t = 0.0f;
    long long allocationsBefore = bench::HeapAllocations();
    for (auto _ : state) {
        // The blade's length sweeps between 3 and 5, as during a length animation.
        t += 0.01f;
        if (t > 1.0f) t = 0.0f;
        float d = 3.0f + 2.0f * t;
        for (int k = 1; k < s.nodeCount(); ++k) {
            SplineNode n = rest[static_cast<size_t>(k)];
            n.position.y -= d;
            n.direction.y -= d;
            s.SetNode(k, n);
        }
        for (float x = 0.0f; x <= s.length(); x += 0.25f, ++samples) benchmark::DoNotOptimize(s.GetSampleAtDistance(x));
    }
    state.counters["changes/frame"] = benchmark::Counter(changes, benchmark::Counter::kAvgIterations);
    state.counters["samples/frame"] = benchmark::Counter(samples, benchmark::Counter::kAvgIterations);
    state.counters["allocs/frame"] =
        benchmark::Counter(static_cast<double>(bench::HeapAllocations() - allocationsBefore), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_SawFrame);

// Writing one node: the two curves next to it re-lengthed and the total recomputed.
void BM_NodeWriteRelength(benchmark::State& state) {
    Spline s;
    MakeSaw(s, 4.0f);
    float y = 0.0f;
    for (auto _ : state) {
        y += 1e-4f;
        SplineNode n = *s.GetNode(2);
        n.position.y = -4.3f - y;
        s.SetNode(2, n);
        benchmark::DoNotOptimize(s.length());
    }
}
BENCHMARK(BM_NodeWriteRelength);

}  // namespace
}  // namespace bz

BENCHMARK_MAIN();
