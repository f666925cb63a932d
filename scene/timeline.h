// SceneTimeline: the two slow random walks that give the show its pace.
//
// The distance walk moves the camera between close passes (about 1.4 planet radii from the
// centre) and wide views (up to about 5.0). The aim walk moves the look-at point around the
// planet's centre (offsets within about +-1.3 across and +-1.1 up, before the frame routine scales
// them), so the planet does not always sit in the middle of the screen. Each walk runs in
// segments toward a random target: the distance holds still for 300 units at both ends of a
// segment and eases in and out over 180 units, the aim eases over 90 units. New targets are drawn
// under rules that keep successive targets neither too close nor too far apart; a walk gives up
// after 201 tries and takes the last draw as it is, so a frame never stalls.
//
// Units: time in time units (one nominal 30 ms frame), advanced by the frame factor f;
// distances in planet radii. All fields are floats, and every value stored is rounded to float;
// the arithmetic in between is double, with the float constants the walks were tuned with.
//
// Lifecycle: part of the application object. Its constructor calls InitTimelineClock before it
// seeds the random generator and InitTimeline after the seed and the 30 discarded draws; the
// frame routine then calls Advance once per frame (distance walk, then aim walk). Never reset
// afterwards. Main-loop thread only.
#pragma once

struct SceneTimeline {
    float cameraDistance = 0.0f;     // camera to planet centre, planet radii
    float distanceTarget = 0.0f;     // where cameraDistance heads in this segment
    float distanceRemaining = 0.0f;  // units left in the distance segment
    float distanceElapsed = 0.0f;    // units since the distance segment began
    float distanceRate = 0.0f;       // cameraDistance change per unit in the linear phase
    float aimOffsetX = 0.0f;         // look-at offset across, before the frame routine scales it
    float aimOffsetY = 0.0f;         // look-at offset up, likewise
    float aimTargetX = 0.0f;         // where aimOffsetX heads in this aim segment
    float aimTargetY = 0.0f;         // where aimOffsetY heads in this aim segment
    float aimRemaining = 0.0f;       // units left in the aim segment (x and y share it)
    float aimElapsed = 0.0f;         // units since the aim segment began
    float aimRateX = 0.0f;           // aimOffsetX change per unit at full swell
    float aimRateY = 0.0f;           // aimOffsetY change per unit at full swell

    // One frame of the distance walk by f time units; starts a new segment when the current
    // one has run out (distanceRemaining below 0, not at 0).
    void AdvanceDistance(double f);

    // One frame of the aim walk by f time units; starts a new segment when aimRemaining drops
    // below 0.
    void AdvanceAim(double f);

    // The frame's update: the distance walk, then the aim walk.
    void Advance(double f);

  private:
    void BeginDistanceSegment();
    void BeginAimSegment();
};

// Sets both elapsed counters to 0. Runs before the generator is seeded and draws nothing.
void InitTimelineClock(SceneTimeline& timeline);

// Draws the starting distance, the aim offsets and their first segments. Runs after the
// generator has been seeded; rejected targets are redrawn without limit, since at start-up a
// fitting one always exists.
void InitTimeline(SceneTimeline& timeline);
