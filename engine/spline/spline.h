// A path through nodes: one cubic Bezier curve between each pair of neighbouring nodes.
//
// Everything is in the spline object's local space. Writing a node recomputes the curves
// next to it and the total length, then raises `changed` on each curve whose shape moved
// (and the spline's own curveChanged); adding, inserting or removing nodes rebuilds the
// curves and raises nodeListChanged. Listeners hold a Subscription (see spline_event.h).
//
// Samples at a distance: GetSampleAtDistance(d) accepts d in [0, length()] (a rounding
// slack of 1e-4 relative is clamped); any other distance, or a spline with no nodes,
// gives std::nullopt, never a crash.
#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/reflect_fwd.h"
#include "engine/spline/cubic_bezier_curve.h"
#include "engine/spline/spline_node.h"

namespace bz {

struct NodeListChange {
    enum class Kind { Added, Inserted, Removed, Replaced };
    Kind kind = Kind::Replaced;
    int index = 0;  // the node added, inserted or removed; 0 for Replaced
};

class Spline : public Component {
public:
    Spline();

    static void Reflect(TypeBuilder<Spline>& t);

    const std::vector<SplineNode>& nodes() const { return nodes_; }
    int nodeCount() const { return static_cast<int>(nodes_.size()); }
    // Out-of-range indices are refused: the getter returns null, the setters false.
    const SplineNode* GetNode(int index) const;
    bool SetNode(int index, const SplineNode& node);
    bool SetNodePosition(int index, const Vec3& position);
    bool SetNodeDirection(int index, const Vec3& direction);

    void AddNode(const SplineNode& node);
    bool InsertNode(int index, const SplineNode& node);  // index in [0, nodeCount()]
    bool RemoveNode(int index);
    // Replaces every node (for example when building a path in code).
    void SetNodes(std::vector<SplineNode> nodes);

    // nodeCount() - 1 curves (none for fewer than two nodes); curve i joins nodes i and i + 1.
    const std::vector<std::unique_ptr<CubicBezierCurve>>& curves() const;
    float length() const;

    // Sample at a distance along the whole spline (see the file comment for the errors).
    std::optional<CurveSample> GetSampleAtDistance(float distance) const;
    // Location and rotation at a distance, for things moved along the spline every frame:
    // from each curve's table of poses (see CubicBezierCurve::GetPoseAtDistance), much
    // cheaper than a full sample. False (and nothing written) where GetSampleAtDistance
    // gives std::nullopt.
    bool GetPoseAtDistance(float distance, Vec3& location, Quat& rotation) const;

    // Raised once per curve that changed shape, after the length was recomputed.
    SplineEvent<CubicBezierCurve&> curveChanged;
    SplineEvent<const NodeListChange&> nodeListChanged;

protected:
    void Awake() override;

private:
    // Brings the curves in line with nodes_ (which files and template copies write
    // directly); returns the curves whose shape changed.
    void Sync() const;
    void RebuildAll() const;
    void UpdateCurve(int index, std::vector<CubicBezierCurve*>* changed) const;
    void RecomputeStarts() const;
    void NodeWritten(int index);
    void ListChanged(NodeListChange change);

    std::vector<SplineNode> nodes_;
    // nodes_ as the curves were last built from; a byte compare finds direct writes fast.
    mutable std::vector<SplineNode> synced_;
    mutable std::vector<std::unique_ptr<CubicBezierCurve>> curves_;
    mutable std::vector<float> curveStart_;  // distance at which each curve begins
    mutable float length_ = 0.0f;
    std::vector<CubicBezierCurve*> changedScratch_;
};

}  // namespace bz
