#pragma once
// Dynamic resolution: picks the scale the 3D scene is drawn at from the frame times a host
// measures. When frames stay over budget the scale drops a step; when they stay comfortably
// under it, it climbs a step back. A climb that has to be taken back soon after makes the next
// climb wait twice as long, so a frame rate at the edge does not make the picture pump.
// Plain arithmetic on the times given, no clock of its own.
namespace floe {

struct DynamicResolutionSettings {
    float budgetSeconds = 1.0f / 50.0f;  // a frame longer than this is over budget
    float headroom = 0.85f;              // under budget * headroom is comfortable
    float minScale = 0.6f;
    float step = 0.1f;
    float dropAfterSeconds = 0.5f;   // over budget this long: one step down
    float climbAfterSeconds = 2.0f;  // comfortable this long: one step up
    float longestClimbWaitSeconds = 32.0f;
};

class DynamicResolution {
  public:
    explicit DynamicResolution(DynamicResolutionSettings settings = {});

    // One frame took `frameSeconds` (from the start of the last frame to the start of this one);
    // returns the scale to draw the next frame at, in [minScale, 1]. Frames longer than a
    // quarter second (a pause, a hidden page) are not counted.
    float Update(float frameSeconds);
    float scale() const { return scale_; }
    // Back to full scale with fresh timers (a new scene, a resize).
    void Reset();

    DynamicResolutionSettings settings;

  private:
    float scale_ = 1.0f;
    float overFor_ = 0.0f;
    float comfortableFor_ = 0.0f;
    float climbWait_ = 0.0f;
    float sinceClimb_ = 1e9f;
};

}  // namespace floe
