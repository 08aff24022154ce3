// Dynamic resolution for the 3D picture: lowers the share of the frame's size the 3D scene is
// drawn at while frames run late, and raises it again once they keep time. For screens with
// many pixels per point (a phone at a device pixel ratio of 3), where drawing the scene at
// every device pixel costs more than the GPU has; the interface is drawn at the full size
// whatever the scale (Renderer::sceneScale), so its text stays sharp.
//
// Pure logic over frame intervals (no clock of its own): the caller measures each frame.
#pragma once

namespace bz {

class RenderScaleGovernor {
public:
    float minScale = 1.0f / 3.0f;  // the lowest share, 0.25..1 (1: never lowered)
    float step = 0.75f;            // a drop multiplies the share by this, a rise divides by it
    int lateFramesToDrop = 4;      // late frames (net of frames on time) before a drop
    int onTimeFramesToRise = 240;  // frames in a row on time before a rise
    float lateFactor = 1.25f;      // a frame is late past this many target intervals
    float onTimeFactor = 1.05f;    // and on time within this many

    // Takes the interval of the frame just shown and the interval aimed at (seconds, > 0);
    // returns the share to draw the next frame's 3D scene at.
    float Update(double frameSeconds, double targetSeconds);
    float scale() const { return scale_; }
    // Back to the full size (a new screen, or the interval aimed at changed).
    void Reset();

private:
    float scale_ = 1.0f;
    int late_ = 0;
    int onTime_ = 0;
};

}  // namespace bz
