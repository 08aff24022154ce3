/*
 * Keeps a list of nodes as the one source of truth and derives the curves, their start distances
 * and the total length from it as a cache. The node setters refresh that cache at once and raise
 * events. Direct writes to the list raise none; Sync finds them by comparing with a snapshot when
 * a query next runs, so const queries may rebuild the cache. A distance query refuses what lies
 * off the path, picks the curve by binary search over the starts, and hands it the remaining
 * distance.
 */
#include "engine/spline/spline.h"

#include "engine/core/reflect.h"

#include <algorithm>
#include <cstring>
#include <type_traits>

namespace bz {

Spline::Spline() {
    // The second node's mirrored handle is at z = 2, so the control points lie at z = 0, 1, 2 and
    // 3: a straight, evenly paced path of length 3.
    nodes_ = {SplineNode{Vec3{0.0f, 0.0f, 0.0f}, Vec3{0.0f, 0.0f, 1.0f}},
              SplineNode{Vec3{0.0f, 0.0f, 3.0f}, Vec3{0.0f, 0.0f, 4.0f}}};
}

void Spline::Reflect(TypeBuilder<Spline>& t) {
    t.Base<Component>().Field("nodes", &Spline::nodes_);
}

// Nodes loaded through reflection bypass the setters, so the curves are built here rather than at
// the first query.
void Spline::Awake() { Sync(); }

const SplineNode* Spline::GetNode(int index) const {
    if (index < 0 || index >= nodeCount()) return nullptr;
    return &nodes_[static_cast<size_t>(index)];
}

bool Spline::SetNode(int index, const SplineNode& node) {
    if (index < 0 || index >= nodeCount()) return false;
    nodes_[static_cast<size_t>(index)] = node;
    NodeWritten(index);
    return true;
}

bool Spline::SetNodePosition(int index, const Vec3& position) {
    const SplineNode* n = GetNode(index);
    if (!n) return false;
    SplineNode copy = *n;
    copy.position = position;
    return SetNode(index, copy);
}

bool Spline::SetNodeDirection(int index, const Vec3& direction) {
    const SplineNode* n = GetNode(index);
    if (!n) return false;
    SplineNode copy = *n;
    copy.direction = direction;
    return SetNode(index, copy);
}

void Spline::AddNode(const SplineNode& node) {
    nodes_.push_back(node);
    ListChanged({NodeListChange::Kind::Added, nodeCount() - 1});
}

bool Spline::InsertNode(int index, const SplineNode& node) {
    // An index equal to nodeCount() appends, and is reported as Inserted rather than Added.
    if (index < 0 || index > nodeCount()) return false;
    nodes_.insert(nodes_.begin() + index, node);
    ListChanged({NodeListChange::Kind::Inserted, index});
    return true;
}

bool Spline::RemoveNode(int index) {
    if (index < 0 || index >= nodeCount()) return false;
    nodes_.erase(nodes_.begin() + index);
    ListChanged({NodeListChange::Kind::Removed, index});
    return true;
}

void Spline::SetNodes(std::vector<SplineNode> nodes) {
    nodes_ = std::move(nodes);
    ListChanged({NodeListChange::Kind::Replaced, 0});
}

const std::vector<std::unique_ptr<CubicBezierCurve>>& Spline::curves() const {
    Sync();
    return curves_;
}

float Spline::length() const {
    Sync();
    return length_;
}

// Makes new curve objects even for unchanged nodes, so curve pointers taken earlier dangle and
// subscriptions to a single curve's event end.
void Spline::RebuildAll() const {
    size_t count = nodes_.size() < 2 ? 0 : nodes_.size() - 1;
    synced_ = nodes_;
    curves_.clear();
    curves_.reserve(count);
    for (size_t i = 0; i < count; ++i) curves_.push_back(std::make_unique<CubicBezierCurve>(nodes_[i], nodes_[i + 1]));
    RecomputeStarts();
}

void Spline::UpdateCurve(int index, std::vector<CubicBezierCurve*>* changed) const {
    // An end node has a curve on one side only, so NodeWritten may pass -1 or one past the last
    // curve.
    if (index < 0 || index >= static_cast<int>(curves_.size())) return;
    CubicBezierCurve& c = *curves_[static_cast<size_t>(index)];
    const SplineNode& a = nodes_[static_cast<size_t>(index)];
    const SplineNode& b = nodes_[static_cast<size_t>(index) + 1];
    // The event waits until the length of the whole spline is known.
    if (c.Assign(a, b) && changed) changed->push_back(&c);
}

void Spline::RecomputeStarts() const {
    curveStart_.resize(curves_.size());
    float total = 0.0f;
    // Lengths 3, 4 and 5 give starts 0, 3 and 7 and a total of 12.
    for (size_t i = 0; i < curves_.size(); ++i) {
        curveStart_[i] = total;
        total += curves_[i]->length();
    }
    length_ = total;
}

// Twelve floats with no padding mean memcmp sees values alone; a new field must keep this true.
static_assert(std::is_trivially_copyable_v<SplineNode> && sizeof(SplineNode) == 12 * sizeof(float),
              "nodes are compared byte for byte");

void Spline::Sync() const {
    // Comparing bytes also lets an unchanged node holding NaN count as equal, which == would not.
    if (synced_.size() == nodes_.size() &&
        (nodes_.empty() || std::memcmp(synced_.data(), nodes_.data(), nodes_.size() * sizeof(SplineNode)) == 0))
        return;
    synced_ = nodes_;
    size_t count = nodes_.size() < 2 ? 0 : nodes_.size() - 1;
    if (curves_.size() != count) {
        RebuildAll();
        return;
    }
    bool any = false;
    for (size_t i = 0; i < count; ++i) {
        const CubicBezierCurve& c = *curves_[i];
        if (c.n1() == nodes_[i] && c.n2() == nodes_[i + 1]) continue;
        // Passing null drops the changed curves: direct writes are absorbed without raising
        // events.
        UpdateCurve(static_cast<int>(i), nullptr);
        any = true;
    }
    if (any) RecomputeStarts();
}

void Spline::NodeWritten(int index) {
    size_t expected = nodes_.size() < 2 ? 0 : nodes_.size() - 1;
    if (curves_.size() != expected || synced_.size() != nodes_.size()) RebuildAll();
    // Refreshes this one entry of the snapshot, so a direct write to another node still differs
    // and the next Sync finds it.
    synced_[static_cast<size_t>(index)] = nodes_[static_cast<size_t>(index)];
    changedScratch_.clear();
    UpdateCurve(index - 1, &changedScratch_);
    UpdateCurve(index, &changedScratch_);
    if (changedScratch_.empty()) return;
    RecomputeStarts();
    // Listeners may write nodes again; work on a copy of the list.
    CubicBezierCurve* changed[2] = {nullptr, nullptr};
    for (size_t i = 0; i < changedScratch_.size() && i < 2; ++i) changed[i] = changedScratch_[i];
    for (CubicBezierCurve* c : changed) {
        if (!c) continue;
        c->changed.Raise(*c);
        curveChanged.Raise(*c);
    }
}

void Spline::ListChanged(NodeListChange change) {
    // Rebuilds first so that listeners already see the new curves and length.
    RebuildAll();
    nodeListChanged.Raise(change);
}

bool Spline::GetPoseAtDistance(float distance, Vec3& location, Quat& rotation) const {
    Sync();
    if (curves_.empty()) {
        std::optional<CurveSample> s = GetSampleAtDistance(distance);
        if (!s) return false;
        location = s->location;
        rotation = s->rotation;
        return true;
    }
    // Length 12 accepts -0.0012 to 12.0012; below length 1 the slack stays at 0.0001.
    float slack = 1e-4f * std::max(1.0f, length_);
    if (!(distance >= -slack && distance <= length_ + slack)) return false;  // also NaN
    distance = std::clamp(distance, 0.0f, length_);
    // With starts 0, 3 and 7, distance 3 finds 7 as the first greater start and steps back to
    // curve 1, so a joint belongs to the curve that begins there. Distance 12 finds none greater
    // and gives the last curve.
    size_t i = static_cast<size_t>(std::upper_bound(curveStart_.begin(), curveStart_.end(), distance) - curveStart_.begin());
    i = i == 0 ? 0 : i - 1;
    curves_[i]->GetPoseAtDistance(distance - curveStart_[i], location, rotation);
    return true;
}

std::optional<CurveSample> Spline::GetSampleAtDistance(float distance) const {
    Sync();
    if (nodes_.empty()) return std::nullopt;
    float slack = 1e-4f * std::max(1.0f, length_);
    if (!(distance >= -slack && distance <= length_ + slack)) return std::nullopt;  // also NaN
    distance = std::clamp(distance, 0.0f, length_);
    if (curves_.empty()) {
        // A single node: the path is that point.
        const SplineNode& n = nodes_[0];
        // The second node shares the position, and mirroring its direction gives n.direction back:
        // both inner control points sit on the handle, so the curve sets off towards it.
        CubicBezierCurve point(n, SplineNode{n.position, n.position * 2.0f - n.direction, n.up, n.scale, n.roll});
        return point.GetSample(0.0f);
    }
    // The last curve whose start is at or before the distance.
    size_t i = static_cast<size_t>(std::upper_bound(curveStart_.begin(), curveStart_.end(), distance) - curveStart_.begin());
    i = i == 0 ? 0 : i - 1;
    CurveSample s = curves_[i]->GetSampleAtDistance(distance - curveStart_[i]);
    s.curveIndex = static_cast<int>(i);
    s.distance = distance;
    return s;
}

}  // namespace bz

namespace bz {

void RecordReflection<SplineNode>::Reflect(RecordBuilder<SplineNode>& r) {
    r.Required("position", &SplineNode::position, Unit("units"))
        .Required("direction", &SplineNode::direction, Unit("units"))
        .Field("up", &SplineNode::up)
        .Field("scale", &SplineNode::scale, Unit("×"))
        .Field("roll", &SplineNode::roll, Unit("degrees"));
}

}  // namespace bz
